// dovak_compare's system layer on Windows (os.hpp): CreateProcessW, a job
// object for each program started, which takes what it starts with it, and
// Ctrl-C noted by a console handler that wakes the wait.
#ifdef _WIN32

#include "os.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <windows.h>

namespace os {

namespace {

volatile LONG noted = 0;  // the interrupt that came, or 0
HANDLE woken = nullptr; // set by the console handler, so that a wait ends

BOOL WINAPI on_console(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    InterlockedCompareExchange(&noted, 2, 0); // SIGINT's number, as on Unix
    SetEvent(woken);
    return TRUE;
}

// errno for a Windows error, so that the messages read as on Unix.
int errno_of(DWORD e)
{
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EINVAL;
    }
}

std::wstring wide(const std::string &s)
{
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// An argument as the C library of the started program splits its command
// line: quoted where it has a space or a tab, a quote and the backslashes
// before one escaped.
std::wstring quoted(const std::wstring &a)
{
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return a;
    std::wstring q = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

bool executable(const std::string &path)
{
    DWORD a = GetFileAttributesW(wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        errno = errno_of(GetLastError());
        return false;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EACCES;
        return false;
    }
    return true;
}

} // namespace

const char *const exe_suffix = ".exe";

bool find_program(const std::string &name, std::string &path) noexcept
{
    if (name.find_first_of("/\\:") != std::string::npos) {
        path = std::filesystem::absolute(name).string();
        // As the command line finds a program: its name without .exe too.
        if (!executable(path) && errno == ENOENT && std::filesystem::path(path).extension().empty() &&
            executable(path + ".exe"))
            path += ".exe";
        return executable(path);
    }
    wchar_t found[MAX_PATH];
    DWORD n = SearchPathW(nullptr, wide(name).c_str(), L".exe", MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        errno = ENOENT;
        return false;
    }
    path = std::filesystem::path(found).string();
    return executable(path);
}

bool start(child &c, const std::string &path, const std::vector<std::string> &args, const std::string &dir,
           const std::string &err) noexcept
{
    std::wstring line;
    for (const std::string &a : args)
        line += (line.empty() ? L"" : L" ") + quoted(wide(a));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 nullptr);
    HANDLE null_out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                  0, nullptr);
    HANDLE err_file = CreateFileW(wide(err).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    auto close_all = [&] {
        for (HANDLE h : {null_in, null_out, err_file})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    };
    if (null_in == INVALID_HANDLE_VALUE || null_out == INVALID_HANDLE_VALUE || err_file == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        close_all();
        return false;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = null_in;
    si.hStdOutput = null_out;
    si.hStdError = err_file;
    PROCESS_INFORMATION pi{};
    // A process group of its own, which the console's Ctrl-C does not
    // reach; started suspended, to be in its job before it can start more.
    BOOL made = CreateProcessW(wide(path).c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr, wide(dir).c_str(), &si, &pi);
    DWORD e = GetLastError();
    close_all();
    if (!made) {
        errno = errno_of(e);
        return false;
    }
    // Where a job cannot be had (a system that does not nest them), the
    // program alone is killed.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        if (!AssignProcessToJobObject(job, pi.hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    c.process = pi.hProcess;
    c.job = job;
    return true;
}

void stop(child &c) noexcept
{
    if (c.job != nullptr)
        TerminateJobObject(static_cast<HANDLE>(c.job), 1);
    TerminateProcess(static_cast<HANDLE>(c.process), 1);
    WaitForSingleObject(static_cast<HANDLE>(c.process), INFINITE);
    CloseHandle(static_cast<HANDLE>(c.process));
    if (c.job != nullptr)
        CloseHandle(static_cast<HANDLE>(c.job));
    c = {};
}

ending wait(child &c, long limit_ms) noexcept
{
    HANDLE both[2] = {static_cast<HANDLE>(c.process), woken};
    DWORD got = WaitForMultipleObjects(woken != nullptr ? 2 : 1, both, FALSE,
                                       limit_ms < 0 ? INFINITE : static_cast<DWORD>(limit_ms));
    if (got == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(static_cast<HANDLE>(c.process), &code);
        CloseHandle(static_cast<HANDLE>(c.process));
        // What it started is ended with the job, as on Unix with its group.
        if (c.job != nullptr) {
            TerminateJobObject(static_cast<HANDLE>(c.job), 1);
            CloseHandle(static_cast<HANDLE>(c.job));
        }
        c = {};
        // An exception's code, not an exit status: the system ended it.
        if (code >= 0xC0000000u)
            return {ending::signalled, code};
        return {ending::exited, code};
    }
    stop(c);
    return {got == WAIT_TIMEOUT ? ending::timed_out : ending::interrupted, 0};
}

std::string own_folder() noexcept
{
    wchar_t self[32768];
    DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
    if (n == 0 || n >= sizeof self / sizeof self[0])
        return {};
    return std::filesystem::path(std::wstring(self, n)).parent_path().string();
}

bool make_scratch(const char *name, std::string &path) noexcept
{
    std::error_code e;
    std::filesystem::path t = std::filesystem::temp_directory_path(e);
    if (e) {
        errno = ENOENT;
        return false;
    }
    std::mt19937 pick{std::random_device{}() ^ GetCurrentProcessId()};
    for (int tries = 0; tries < 100; ++tries) {
        std::string leaf = name;
        leaf += '.';
        leaf += std::to_string(pick() % 1000000000);
        std::filesystem::path p = t / leaf;
        if (std::filesystem::create_directory(p, e)) {
            path = p.string();
            return true;
        }
        if (e) {
            errno = EACCES;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool make_folder(const std::string &path) noexcept
{
    if (CreateDirectoryW(wide(path).c_str(), nullptr))
        return true;
    DWORD e = GetLastError();
    errno = e == ERROR_ALREADY_EXISTS ? EEXIST : errno_of(e);
    return false;
}

void remove_tree(const std::string &path) noexcept
{
    std::error_code e;
    std::filesystem::remove_all(std::filesystem::path(wide(path)), e);
}

void catch_interrupts() noexcept
{
    woken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console, TRUE);
}

int interrupted() noexcept { return static_cast<int>(noted); }

void die_of(int) noexcept { std::exit(130); }

std::string ending_text(unsigned long code) noexcept
{
    char hex[32];
    std::snprintf(hex, sizeof hex, "exception 0x%08lX", code);
    return hex;
}

} // namespace os

#endif
