#include "harness.hpp"

#include "generated_row.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// The sanitizers' shadow memory needs terabytes of address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIT_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIT_SHADOW_MEMORY 1
#endif
#endif
// The coverage build counts as sanitized here, as its programs read slowly;
// but it runs under memory limits as the plain build does.
#if defined(KIT_SHADOW_MEMORY) || defined(KIT_COVERAGE)
#define KIT_SANITIZED 1
#endif

namespace kit {

std::string slurp(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string text_of(const fs::path &p)
{
    std::ifstream f(p);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

static void spill(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
    if (!f.flush())
        throw std::runtime_error("cannot write " + p.string());
}

void spill_file(const fs::path &p, const std::string &text) { spill(p, text); }

fs::path scratch()
{
    static std::mt19937_64 pick{std::random_device{}()};
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("kit-" + std::to_string(pick() % 1000000000));
        if (fs::create_directory(p))
            return p;
    }
}

Scratch::Scratch() { fs::create_directory(dir); }

Scratch::~Scratch()
{
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    if (!::testing::Test::HasFailure())
        fs::remove_all(box, ignored);
    else
        std::cerr << "scratch directory kept: " << box.string() << "\n";
}

// A program that runs longer than this has hung: the longest legitimate run,
// under the sanitizers or Wine, takes a few seconds.
constexpr int time_limit_s = 60;

#ifdef _WIN32
// An argument as the C library of the started program splits its command
// line: _spawnv joins the arguments with spaces, as they stand, so one with
// a space or a tab in it is quoted, and a quote or the backslashes before
// one are escaped.
static std::string quoted(const std::string &a)
{
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos)
        return a;
    std::string q = "\"";
    std::size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, '\\');
    return q + "\"";
}

// Starts prog in dir with its standard streams on the box's files; the
// process handle, or -1 with errno and the Windows error.
static intptr_t start(const std::string &prog, const fs::path &dir, const std::vector<std::string> &args, int &error,
                      DWORD &windows_error)
{
    std::vector<std::string> line{quoted(prog)};
    for (const std::string &a : args)
        line.push_back(quoted(a));
    std::vector<const char *> argv;
    for (const std::string &a : line)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    fs::path box = dir.parent_path();
    fs::path back = fs::current_path();
    int saved[3] = {_dup(0), _dup(1), _dup(2)};
    int fds[3] = {_open("NUL", _O_RDONLY),
                  _open((box / "stdout").string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600),
                  _open((box / "stderr").string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600)};
    for (int i = 0; i < 3; ++i) {
        _dup2(fds[i], i);
        _close(fds[i]);
    }
    fs::current_path(dir);
    intptr_t child = _spawnv(_P_NOWAIT, prog.c_str(), argv.data());
    error = errno;
    windows_error = GetLastError();
    fs::current_path(back);
    for (int i = 0; i < 3; ++i) {
        _dup2(saved[i], i);
        _close(saved[i]);
    }
    return child;
}

Result run(const std::string &path, const fs::path &dir, const How &how)
{
    // Under Wine the build's paths are Unix paths: drive Z: is the root.
    const std::string prog = path.rfind('/', 0) == 0 ? "Z:" + path : path;
    fs::path box = dir.parent_path();
    int error = 0;
    DWORD windows_error = 0;
    intptr_t child = start(prog, dir, how.args, error, windows_error);
    // Under Wine with address-space randomisation, about one start in 6000
    // fails this way (cmake/wine-run turns randomisation off): the new
    // process ended inside Wine's own start-up, before the program's first
    // instruction, so nothing of it ran and nothing in dir changed. That,
    // and only that, is worth a second start, and a line in the log.
    for (int again = 0; again < 2 && child == -1 && error == EINVAL && windows_error == ERROR_INTERNAL_ERROR &&
                        slurp(box / "stdout").empty() && slurp(box / "stderr").empty();
         ++again) {
        std::cerr << "harness: Wine could not start " << prog
                  << " (errno 22, Windows error 1359: the new process ended before it had started); starting it"
                     " again\n";
        child = start(prog, dir, how.args, error, windows_error);
    }
    if (child == -1)
        throw std::runtime_error("cannot start " + prog + ": " + std::strerror(error) + " (errno " +
                                 std::to_string(error) + ", Windows error " + std::to_string(windows_error) +
                                 "); standard error: " + slurp(box / "stderr"));
    HANDLE h = reinterpret_cast<HANDLE>(child);
    if (how.interrupt_ms != 0 && WaitForSingleObject(h, static_cast<DWORD>(how.interrupt_ms)) == WAIT_TIMEOUT)
        TerminateProcess(h, 130);
    // A signal has no Windows form: the program is ended from outside, with
    // the exit status the signal would give.
    if (how.stop.at == Stop::after_ms && WaitForSingleObject(h, static_cast<DWORD>(how.stop.n)) == WAIT_TIMEOUT)
        TerminateProcess(h, static_cast<UINT>(128 + how.stop.signal));
    bool hung = WaitForSingleObject(h, time_limit_s * 1000) == WAIT_TIMEOUT;
    if (hung) {
        TerminateProcess(h, 255);
        WaitForSingleObject(h, INFINITE);
    }
    DWORD code = 255;
    GetExitCodeProcess(h, &code);
    CloseHandle(h);
    if (hung)
        throw std::runtime_error(prog + " did not finish within " + std::to_string(time_limit_s) + " s");
    return {static_cast<int>(code), slurp(box / "stdout"), slurp(box / "stderr")};
}
#else
// The command that goes before a program's path, from the build: the
// emulator, or the target's loader, as KIT_RUN_THROUGH has it, its words split
// at spaces; none for a native build.
static std::vector<std::string> emulator()
{
    std::vector<std::string> words;
#ifdef KIT_RUN_THROUGH
    std::istringstream line(KIT_RUN_THROUGH);
    for (std::string w; line >> w;)
        words.push_back(w);
#endif
    return words;
}

// Made as the test program starts: a child between fork and exec, where
// another thread may hold the allocator's lock, allocates nothing.
static const std::vector<std::string> emulator_words = emulator();

void exec_program(char *const *argv)
{
    char *all[64];
    std::size_t n = 0;
    for (const std::string &w : emulator_words)
        if (n < 8)
            all[n++] = const_cast<char *>(w.c_str());
    for (; *argv != nullptr && n < std::size(all) - 1; ++argv)
        all[n++] = *argv;
    all[n] = nullptr;
    execv(all[0], all);
}

// A program of the coverage build writes its counts at exit, and under a
// file-size limit of a few bytes that write fails too, with a line of its
// own on standard error: not the program's, so not compared.
static std::string without_count_errors(std::string err)
{
#ifdef KIT_COVERAGE
    for (std::size_t at; (at = err.find("libgcov profiling error:")) != std::string::npos;) {
        std::size_t end = err.find('\n', at);
        err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
#endif
    return err;
}

// Gives this process a mount namespace of its own (in a user namespace of
// its own where the tests do not run as root, the user mapped to itself),
// its mounts private to it. False where the system refuses. Called between
// fork and exec: no allocation.
static bool own_mounts()
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto put = [](const char *file, const char *text) {
            int fd = open(file, O_WRONLY | O_CLOEXEC);
            if (fd == -1)
                return false;
            bool ok = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
            close(fd);
            return ok;
        };
        char uids[64], gids[64];
        std::snprintf(uids, sizeof uids, "%lu %lu 1", static_cast<unsigned long>(uid), static_cast<unsigned long>(uid));
        std::snprintf(gids, sizeof gids, "%lu %lu 1", static_cast<unsigned long>(gid), static_cast<unsigned long>(gid));
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", uids) || !put("/proc/self/gid_map", gids))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Gives this process a /dev of its own, an empty one, so that a program it
// runs finds no /dev/null, as in a bare chroot: an empty tmpfs on /dev.
static bool hide_dev() { return own_mounts() && mount("none", "/dev", "tmpfs", 0, nullptr) == 0; }

// Likewise an empty /proc.
static bool hide_proc() { return own_mounts() && mount("none", "/proc", "tmpfs", 0, nullptr) == 0; }

// Puts dir on a file system mounted read-only, for this process and what it
// runs: dir bound onto itself, then made read-only. The flags that the
// mount it lies on has and a user namespace may not take away go with it.
static bool make_read_only(const char *dir)
{
    struct statvfs fs;
    if (statvfs(dir, &fs) != 0 || !own_mounts() || mount(dir, dir, nullptr, MS_BIND, nullptr) != 0)
        return false;
    unsigned long keep = (fs.f_flag & ST_NOSUID ? MS_NOSUID : 0) | (fs.f_flag & ST_NODEV ? MS_NODEV : 0) |
                         (fs.f_flag & ST_NOEXEC ? MS_NOEXEC : 0) | (fs.f_flag & ST_NOATIME ? MS_NOATIME : 0) |
                         (fs.f_flag & ST_NODIRATIME ? MS_NODIRATIME : 0) | (fs.f_flag & ST_RELATIME ? MS_RELATIME : 0);
    return mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | keep, nullptr) == 0;
}

// Where every folder on the way to p may be entered by anyone.
static bool open_to_all(const fs::path &p)
{
    for (fs::path q = fs::absolute(p);; q = q.parent_path()) {
        struct stat st;
        if (stat(q.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (q == q.root_path())
            return true;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// A call a refusal refuses: every call of number nr, or those whose argument
// arg (its low half) has every bit of bits set; nr -1 is none.
struct refused_call {
    long nr = -1;
    int arg = -1;
    std::uint32_t bits = 0;
};
#ifdef SYS_fchown32
constexpr long sys_fchown32 = SYS_fchown32, sys_ftruncate64 = SYS_ftruncate64;
#else
constexpr long sys_fchown32 = -1, sys_ftruncate64 = -1;
#endif
// The calls of each refusal, in the order of Refusal::Call.
constexpr refused_call refused_calls[][3] = {
    {{SYS_openat, 2, __O_TMPFILE}, {SYS_open, 1, __O_TMPFILE}},           // open_unnamed
    {{SYS_openat, 2, O_CREAT | O_EXCL}, {SYS_open, 1, O_CREAT | O_EXCL}}, // create_new
    {{SYS_linkat, 4, AT_EMPTY_PATH}},                                    // link_by_fd
    {{SYS_linkat}},                                                      // link
    {{SYS_renameat2, 4, RENAME_EXCHANGE}},                               // swap
    {{SYS_renameat2}},                                                   // renameat2
    {{SYS_rename}, {SYS_renameat}, {SYS_renameat2}},                     // rename
    {{SYS_fchown}, {sys_fchown32}},                                      // chown
    {{SYS_fchmod}},                                                      // chmod
    {{SYS_ftruncate}, {sys_ftruncate64}},                                // truncate
    {{SYS_clone}},                                                       // start
    {{SYS_pipe}, {SYS_pipe2}},                                           // pipe
};
static_assert(std::size(refused_calls) == Refusal::pipe + 1, "a row for each refusal");
#endif

// Makes the system calls of each refusal fail with its errno in this
// process and what it runs, by a seccomp filter; false where it cannot.
// Called between fork and exec: no allocation.
static bool refuse(const std::vector<Refusal> &refused)
{
#if defined(__x86_64__) || defined(__i386__)
#ifdef __x86_64__
    constexpr std::uint32_t this_arch = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t this_arch = AUDIT_ARCH_I386;
#endif
    sock_filter code[128];
    unsigned short n = 0;
    auto put = [&](sock_filter f) {
        if (n < std::size(code))
            code[n] = f;
        ++n;
    };
    constexpr unsigned arch = offsetof(seccomp_data, arch), nr = offsetof(seccomp_data, nr);
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arch));
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 1, 0));
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    for (const Refusal &r : refused) {
        for (const refused_call &u : refused_calls[r.call]) {
            if (u.nr == -1)
                continue;
            const auto refusal = static_cast<std::uint32_t>(SECCOMP_RET_ERRNO | (r.error & SECCOMP_RET_DATA));
            put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, nr));
            if (u.arg == -1) {
                put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(u.nr), 0, 1));
            } else {
                put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(u.nr), 0, 4));
                put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                             static_cast<std::uint32_t>(offsetof(seccomp_data, args) + u.arg * sizeof(std::uint64_t))));
                put(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, u.bits));
                put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, u.bits, 0, 1));
            }
            put(BPF_STMT(BPF_RET | BPF_K, refusal));
        }
    }
    put(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    if (n > std::size(code)) {
        errno = E2BIG;
        return false;
    }
    sock_fprog prog{n, code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
#else
    (void)refused;
    errno = ENOSYS;
    return false;
#endif
}

// Waits for the traced program's next stop; true where it ended instead.
static bool wait_for(pid_t pid, int &st)
{
    while (waitpid(pid, &st, 0) == -1)
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the program: ") + std::strerror(errno));
    return WIFEXITED(st) || WIFSIGNALED(st);
}

// Lets the traced program go on to its next system call's entry or end,
// handing on any signal that comes on the way but the trap of its start;
// true where it ended first, its status in st.
static bool next_call(pid_t pid, int &st)
{
    for (int pass = 0;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(pass))) != 0 &&
            errno != ESRCH)
            throw std::runtime_error(std::string("cannot follow the program: ") + std::strerror(errno));
        if (wait_for(pid, st))
            return true;
        if (WIFSTOPPED(st) && WSTOPSIG(st) == (SIGTRAP | 0x80))
            return false;
        pass = WIFSTOPPED(st) && WSTOPSIG(st) != SIGTRAP ? WSTOPSIG(st) : 0;
    }
}

// Fails the system call the traced program is stopped at the start of with
// error: a close is made, then reports it; any other call is not made. True
// where the program ended meanwhile, its status in st.
static bool fail_call(pid_t pid, bool made, int error, int &st)
{
    // Where the registers cannot be had, the program is ended first.
    auto cannot = [&](const char *what) {
        int e = errno;
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        return unsupported(std::string(what) + std::strerror(e));
    };
#if defined(__x86_64__) || defined(__i386__)
    user_regs_struct regs;
    if (!made) {
        if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0)
            throw cannot("cannot read the program's registers: ");
#ifdef __x86_64__
        regs.orig_rax = static_cast<unsigned long long>(-1);
#else
        regs.orig_eax = -1;
#endif
        if (ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0)
            throw cannot("cannot skip the program's system call: ");
    }
    if (next_call(pid, st)) // the call's end
        return true;
    if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0)
        throw cannot("cannot read the program's registers: ");
#ifdef __x86_64__
    regs.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
#else
    regs.eax = -error;
#endif
    if (ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0)
        throw cannot("cannot fail the program's system call: ");
    return false;
#else
    (void)made, (void)error;
    errno = ENOSYS;
    throw cannot("no system call to fail on this CPU: ");
#endif
}

// Follows a traced program from its start, system call by system call, to
// the moment of stop: there it sends the signal, or fails the call, and
// lets the program go on untraced. True where the program ended first, its
// status in st.
static void lay_out(const fs::path &dir, const Entry &e);

static bool follow(pid_t pid, const Stop &stop, const fs::path &dir, int &st)
{
    if (wait_for(pid, st)) // the stop at its start
        return true;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        wait_for(pid, st);
        throw unsupported(std::string("cannot trace the program: ") + std::strerror(errno));
    }
    long written = 0;               // bytes the program has written to files of its own
    unsigned long long fd = 0;      // the descriptor of the write under way
    unsigned long long last_fd = 0; // that of the last write to a file of its own
    long long named_fd = -1;        // that of the file opened last by a name of its folder
    bool opens_named = false;       // the open under way is of such a name
    for (;;) {
        if (next_call(pid, st))
            return true;
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof call), &call) <= 0) {
            int e = errno;
            kill(pid, SIGKILL);
            wait_for(pid, st);
            throw unsupported(std::string("cannot see the program's system calls: ") + std::strerror(e));
        }
        if (call.op == PTRACE_SYSCALL_INFO_EXIT) {
            if (fd > 2 && !call.exit.is_error)
                written += call.exit.rval;
            if (opens_named && !call.exit.is_error)
                named_fd = call.exit.rval;
            opens_named = false;
            continue;
        }
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const auto nr = call.entry.nr;
        fd = nr == SYS_write ? call.entry.args[0] : 0;
        if (fd > 2)
            last_fd = fd;
        const auto *args = call.entry.args;
        // The name an open opens: the second argument of openat, the first
        // of open.
        int name_arg = nr == SYS_openat ? 1 : -1;
#ifdef SYS_open
        name_arg = nr == SYS_open ? 0 : name_arg;
#endif
        if (name_arg != -1) {
            // The first byte of the name: '/' or another.
            errno = 0;
            long word = ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void *>(args[name_arg]), nullptr);
            opens_named = errno == 0 && (word & 0xff) != '/';
        }
        // An fstat of a descriptor: fstat's own call, or one by an empty name.
        bool stats = nr == SYS_statx && (args[2] & AT_EMPTY_PATH) != 0;
#ifdef SYS_fstat
        stats = stats || nr == SYS_fstat;
#endif
#ifdef SYS_newfstatat
        stats = stats || (nr == SYS_newfstatat && (args[3] & AT_EMPTY_PATH) != 0);
#endif
#ifdef SYS_fstatat64
        stats = stats || (nr == SYS_fstatat64 && (args[3] & AT_EMPTY_PATH) != 0);
#endif
#ifdef SYS_fstat64
        stats = stats || nr == SYS_fstat64;
#endif
        const bool of_named = named_fd >= 0 && args[0] == static_cast<unsigned long long>(named_fd);
        bool renames = nr == SYS_renameat || nr == SYS_renameat2;
#ifdef SYS_rename
        renames = renames || nr == SYS_rename;
#endif
        if ((stop.at == Stop::at_write && fd > 2 && written >= stop.n) || (stop.at == Stop::at_link && nr == SYS_linkat) ||
            (stop.at == Stop::at_rename && renames) ||
            (stop.at == Stop::at_close && nr == SYS_close && last_fd > 2 && args[0] == last_fd) ||
            (stop.at == Stop::at_read && nr == SYS_read && of_named) || (stop.at == Stop::at_stat && stats && of_named)) {
            if (stop.error != 0) {
                if (fail_call(pid, nr == SYS_close, stop.error, st))
                    return true;
                ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                return false;
            }
            for (const Entry &e : stop.lay) {
                fs::remove_all(dir / e.name);
                lay_out(dir, e);
            }
            if (stop.lay.empty())
                kill(pid, stop.signal);
            ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            return false;
        }
    }
}

Result run(const std::string &path, const fs::path &dir, const How &how)
{
    fs::path box = dir.parent_path();
    std::string prog = path;
    bool drop = how.unprivileged && geteuid() == 0;
    if (drop && !open_to_all(prog)) {
        // The build may lie in a private folder (root's home, a mktemp -d
        // folder) that the unprivileged user cannot enter: run a copy of the
        // built program from the scratch box instead.
        fs::path copy = box / "bin" / fs::path(path).filename();
        fs::create_directories(copy.parent_path());
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy.parent_path(), fs::perms(0755));
        fs::permissions(copy, fs::perms(0755));
        prog = copy.string();
    }
#ifdef KIT_COVERAGE
    if (drop) {
        fs::create_directories(box / "counts");
        fs::permissions(box / "counts", fs::perms::all);
    }
#endif
    const bool traced = how.stop.at > Stop::after_ms;
    // Under qemu-user the tracer is emulated, and its trace would see qemu's
    // own system calls, which qemu does not let it ask for.
    if (traced && emulated())
        throw unsupported("no system call to stop the program at under emulation");
    // Likewise a filter would see qemu's system calls, not the program's.
    if (!how.refused.empty() && emulated())
        throw unsupported("no system calls to refuse the program under emulation");
#ifdef KIT_SHADOW_MEMORY
    // The sanitizers' runtime reads the program's own files in /proc.
    if (how.no_proc)
        throw unsupported("no /proc to hide from a program of the sanitizer build, whose runtime reads it");
    // And it looks at memory through a pipe of its own.
    for (const Refusal &r : how.refused)
        if (r.call == Refusal::pipe)
            throw unsupported("no pipe to refuse a program of the sanitizer build, whose runtime needs one");
#endif
    std::vector<char *> argv{prog.data()};
    std::vector<std::string> args = how.args;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child reports a failure to start, as a step and an errno, through
    // a pipe that closes by itself once the program is running.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    // Under a limit on file size the standard streams are pipes, which no
    // such limit reaches, so that the error line is seen whatever the limit.
    // The parent reads them once the program has ended: what it writes there
    // must fit in a pipe.
    const bool piped = how.file_bytes >= 0;
    int streams[2][2] = {{-1, -1}, {-1, -1}};
    if (piped && (pipe2(streams[0], O_CLOEXEC) != 0 || pipe2(streams[1], O_CLOEXEC) != 0))
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    // What the child needs, made before the fork: a child, where another
    // thread (a test's feeder) may hold the allocator's lock, allocates
    // nothing itself but in setenv, for the coverage and sanitizer builds
    // alone, which glibc's fork makes safe by holding that lock across it.
    const std::string out_path = (box / "stdout").string(), err_path = (box / "stderr").string();
    [[maybe_unused]] const std::string counts = (box / "counts").string();
    [[maybe_unused]] const std::string asan_options =
        std::string(getenv("ASAN_OPTIONS") != nullptr ? getenv("ASAN_OPTIONS") : "") + ":detect_leaks=0";
    // A terminal for standard error: the parent reads its master side as
    // the program runs, so that the program never waits for room there.
    int master = -1;
    std::string terminal;
    if (how.terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr ||
            fcntl(master, F_SETFL, O_NONBLOCK) != 0)
            throw std::runtime_error(std::string("cannot make a terminal: ") + std::strerror(errno));
        terminal = ptsname(master);
    }
    std::string seen;
    auto look = [&] {
        char buf[4096];
        for (ssize_t got; master >= 0 && (got = read(master, buf, sizeof buf)) > 0;)
            seen.append(buf, static_cast<std::size_t>(got));
    };
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
    if (pid == 0) {
        close(report[0]);
        auto fail = [&](int step) {
            int what[2] = {step, errno};
            (void)!write(report[1], what, sizeof what);
            _exit(127);
        };
        int fds[3] = {open("/dev/null", O_RDONLY),
                      how.out_full ? open("/dev/full", O_WRONLY)
                      : piped      ? streams[0][1]
                                   : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                      how.terminal ? open(terminal.c_str(), O_WRONLY | O_NOCTTY)
                      : piped      ? streams[1][1]
                                   : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int i = 0; i < 3; ++i)
            if (fds[i] < 0 || dup2(fds[i], i) < 0)
                fail(0);
        for (int fd : fds)
            if (fd > 2)
                close(fd);
        if (how.closed != -1)
            close(how.closed);
        const gid_t nobody = 65534;
        if (drop && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            fail(1);
#ifdef KIT_COVERAGE
        // A program of the coverage build adds its counts to files of the
        // build, which nobody may not write: its counts go to the box and
        // are lost, rather than a complaint going to its standard error.
        if (drop)
            setenv("GCOV_PREFIX", counts.c_str(), 1);
#endif
        rlimit most{static_cast<rlim_t>(how.memory_mib) << 20, static_cast<rlim_t>(how.memory_mib) << 20};
        if (how.memory_mib != 0 && setrlimit(RLIMIT_AS, &most) != 0)
            fail(2);
        rlimit largest{static_cast<rlim_t>(how.file_bytes), static_cast<rlim_t>(how.file_bytes)};
        if (how.file_bytes >= 0 && (signal(SIGXFSZ, how.xfsz_default ? SIG_DFL : SIG_IGN) == SIG_ERR ||
                                    setrlimit(RLIMIT_FSIZE, &largest) != 0))
            fail(2);
        if (how.ignored != 0 && signal(how.ignored, SIG_IGN) == SIG_ERR)
            fail(2);
        if (how.no_dev && !hide_dev())
            fail(7);
        if (how.no_proc && !hide_proc())
            fail(7);
        // A program that dies of SIGQUIT or SIGABRT leaves no core file in
        // its folder.
        rlimit no_core{0, 0};
        if (setrlimit(RLIMIT_CORE, &no_core) != 0)
            fail(2);
        if (how.read_only && !make_read_only(dir.c_str()))
            fail(8);
        if (chdir(dir.c_str()) != 0)
            fail(3);
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            fail(5);
#ifdef KIT_SANITIZED
        // LeakSanitizer cannot look at the program's threads from under the
        // filter, and fails the run where it would: those runs go without it.
        if (!how.refused.empty())
            setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
#endif
        if (!how.refused.empty() && !refuse(how.refused))
            fail(6);
        exec_program(argv.data());
        fail(4);
    }
    close(report[1]);
    if (piped) {
        close(streams[0][1]);
        close(streams[1][1]);
    }
    int what[2];
    ssize_t got;
    do
        got = read(report[0], what, sizeof what);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof what) && what[0] >= 5) {
        waitpid(pid, nullptr, 0);
        throw unsupported(std::string(what[0] == 5   ? "cannot trace the program: "
                                      : what[0] == 6 ? "cannot refuse the program's system calls: "
                                      : what[0] == 7 ? "no mount namespace to hide /dev or /proc in: "
                                                     : "no mount namespace to make the folder read-only in: ") +
                          std::strerror(what[1]));
    }

    int st = 0;
    bool ended = traced && follow(pid, how.stop, dir, st);
    // Waits with a short poll that grows, so a quick run costs little.
    bool hung = false, interrupted = false, stopped = false;
    for (long waited_us = 0, step = 50; !ended && waitpid(pid, &st, WNOHANG) == 0;
         waited_us += step, step = std::min(step * 2, 20000L)) {
        look();
        if (how.interrupt_ms != 0 && !interrupted && waited_us >= how.interrupt_ms * 1000) {
            kill(pid, SIGINT);
            interrupted = true;
        }
        if (how.stop.at == Stop::after_ms && !stopped && waited_us >= how.stop.n * 1000) {
            kill(pid, how.stop.signal);
            stopped = true;
        }
        if (waited_us > time_limit_s * 1000000L) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            hung = true;
            break;
        }
        usleep(static_cast<useconds_t>(step));
    }
    if (got == static_cast<ssize_t>(sizeof what)) {
        static const char *const step[] = {"set up its standard streams", "drop to the user nobody",
                                           "set its limits", "enter its folder",
                                           "run it", "trace it", "refuse its system calls", "hide /dev",
                                           "make its folder read-only"};
        throw std::runtime_error("cannot start " + prog + ": cannot " + step[what[0]] + ": " +
                                 std::strerror(what[1]));
    }
    if (hung)
        throw std::runtime_error(prog + " did not finish within " + std::to_string(time_limit_s) + " s");
    int status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (master >= 0) {
        look();
        close(master);
    }
    if (!piped)
        return {status, slurp(box / "stdout"), master >= 0 ? seen : without_count_errors(slurp(box / "stderr"))};
    auto drain = [](int fd) {
        std::string t;
        char buf[4096];
        for (ssize_t got; (got = read(fd, buf, sizeof buf)) != 0;)
            if (got > 0)
                t.append(buf, static_cast<std::size_t>(got));
            else if (errno != EINTR)
                break;
        close(fd);
        return t;
    };
    std::string out = drain(streams[0][0]);
    std::string err = drain(streams[1][0]);
    return {status, out, master >= 0 ? seen : without_count_errors(err)};
}
#endif

std::vector<int> run_at_once(const std::string &path, const fs::path &dir, int n)
{
    std::vector<int> status(static_cast<std::size_t>(n), 255);
#ifdef _WIN32
    const std::wstring prog = fs::path(path.rfind('/', 0) == 0 ? "Z:" + path : path).wstring();
    std::vector<PROCESS_INFORMATION> started;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    for (int i = 0; i < n; ++i) {
        HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);
        HANDLE err = CreateFileW((dir.parent_path() / ("stderr-" + std::to_string(i))).wstring().c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = null;
        si.hStdError = err;
        std::wstring line = L"\"" + prog + L"\"";
        PROCESS_INFORMATION pi{};
        bool ok = CreateProcessW(prog.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.wstring().c_str(), &si, &pi);
        CloseHandle(null);
        CloseHandle(err);
        if (!ok)
            throw std::runtime_error("cannot start " + path + ": Windows error " + std::to_string(GetLastError()));
        CloseHandle(pi.hThread);
        started.push_back(pi);
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
        if (WaitForSingleObject(started[i].hProcess, time_limit_s * 1000) == WAIT_TIMEOUT)
            TerminateProcess(started[i].hProcess, 255);
        DWORD code = 255;
        GetExitCodeProcess(started[i].hProcess, &code);
        CloseHandle(started[i].hProcess);
        status[i] = static_cast<int>(code);
    }
#else
    std::vector<pid_t> started;
    std::vector<std::string> errs;
    for (int i = 0; i < n; ++i)
        errs.push_back((dir.parent_path() / ("stderr-" + std::to_string(i))).string());
    std::string prog = path;
    char *argv[] = {prog.data(), nullptr};
    std::fflush(nullptr);
    for (int i = 0; i < n; ++i) {
        pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR), err = open(errs[static_cast<std::size_t>(i)].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (null < 0 || err < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
                _exit(127);
            exec_program(argv);
            _exit(127);
        }
        started.push_back(pid);
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
        int st = 0;
        while (waitpid(started[i], &st, 0) == -1 && errno == EINTR) {
        }
        status[i] = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
#endif
    return status;
}

std::string difference(const std::string &want, const std::string &got)
{
    if (want == got)
        return "no difference";
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at])
        ++at;
    std::size_t line = 1 + std::count(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    std::size_t from = want.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    auto show = [from](const std::string &s) {
        std::string t;
        for (std::size_t i = from; i < s.size() && i < from + 80; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '\n') {
                t += "\\n";
            } else if (c == '\r') {
                t += "\\r";
            } else if (c < 32 || c > 126) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                t += hex;
            } else {
                t += static_cast<char>(c);
            }
        }
        return t;
    };
    std::ostringstream m;
    m << "first difference at byte " << at << " (line " << line << "); want " << want.size() << " bytes, got "
      << got.size() << "\n  want: " << show(want) << "\n  got:  " << show(got);
    return m.str();
}

static void lay_out(const fs::path &dir, const Entry &e)
{
    fs::path p = dir / e.name;
    switch (e.kind) {
    case Entry::file:
        spill(p, e.text);
        if (e.size != 0)
            fs::resize_file(p, e.size);
        break;
    case Entry::dir:
        fs::create_directory(p);
        break;
    case Entry::link:
        fs::create_symlink(e.text.str(), p);
        break;
    case Entry::hard_link:
        fs::create_hard_link(dir / e.text.str(), p);
        break;
    case Entry::none:
    case Entry::row: // a file only to find
        return;
    }
    if (e.mode != -1)
        fs::permissions(p, static_cast<fs::perms>(e.mode));
#ifndef _WIN32
    if ((e.uid != -1 || e.gid != -1) && lchown(p.c_str(), static_cast<uid_t>(e.uid), static_cast<gid_t>(e.gid)) != 0)
        throw std::runtime_error("cannot give " + p.string() + " its owner: " + std::strerror(errno));
#endif
}

bool sanitized()
{
#ifdef KIT_SANITIZED
    return true;
#else
    return false;
#endif
}

bool emulated()
{
#ifdef KIT_EMULATED
    return true;
#else
    return false;
#endif
}

bool through_loader()
{
#if defined(KIT_RUN_THROUGH) && !defined(KIT_EMULATED)
    return true;
#else
    return false;
#endif
}

std::string no_memory_limit()
{
#if defined(_WIN32) || defined(KIT_SHADOW_MEMORY)
    return "no limit on memory can be set here";
#else
    if (emulated())
        return "no limit on memory can be set under emulation: the emulator takes more address space than the limit";
    return "";
#endif
}

// The checkout the tests were built from, for the README and the manual
// pages; under Wine its Unix path is on drive Z:.
static fs::path source_dir()
{
    std::string dir = KIT_SOURCE_DIR;
#ifdef _WIN32
    if (dir.rfind('/', 0) == 0)
        dir = "Z:" + dir;
#endif
    return dir;
}

// The messages of the README's table of errors, its rows for every
// program (<program>: ...) given in the words of this one.
static std::vector<std::string> readme_messages(const std::string &program)
{
    std::istringstream text(slurp(source_dir() / "README.md"));
    std::vector<std::string> found;
    bool in_errors = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("## ", 0) == 0)
            in_errors = line == "## Errors and exit status";
        if (!in_errors || line.rfind("| `", 0) != 0)
            continue;
        std::string message = line.substr(3, line.find('`', 3) - 3);
        for (std::size_t at; (at = message.find("<program>")) != std::string::npos;)
            message.replace(at, 9, program);
        if (message.rfind(program + ": ", 0) == 0)
            found.push_back(message);
    }
    return found;
}

// The arguments of a roff request such as .BI, each quoted one as one,
// with the escapes the pages use undone.
static std::vector<std::string> roff_arguments(const std::string &line)
{
    std::vector<std::string> args;
    std::size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        std::size_t end;
        std::string raw;
        if (line[at] == '"') {
            end = line.find('"', at + 1);
            raw = line.substr(at + 1, end - at - 1);
            end = end == std::string::npos ? end : end + 1;
        } else {
            end = line.find(' ', at);
            raw = line.substr(at, end - at);
        }
        std::string arg;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw.compare(i, 2, "\\-") == 0)
                arg += '-', ++i;
            else if (raw.compare(i, 4, "\\(aq") == 0)
                arg += '\'', i += 3;
            else if (raw.compare(i, 2, "\\e") == 0)
                arg += '\\', ++i;
            else
                arg += raw[i];
        }
        args.push_back(arg);
        at = end;
    }
    return args;
}

// The messages of the manual page's DIAGNOSTICS: the tag of each .TP
// paragraph, its italic words the parts that vary.
static std::vector<std::string> man_messages(const std::string &program)
{
    std::istringstream text(slurp(source_dir() / "docs" / "man" / (program + ".1")));
    std::vector<std::string> found;
    bool in_diagnostics = false, tag = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(".SH ", 0) == 0)
            in_diagnostics = line == ".SH DIAGNOSTICS";
        if (!in_diagnostics)
            continue;
        if (line == ".TP") {
            tag = true;
            continue;
        }
        if (!tag)
            continue;
        tag = false;
        std::vector<std::string> args = roff_arguments(line);
        std::string message;
        if (line.rfind(".B ", 0) == 0)
            for (std::size_t i = 0; i < args.size(); ++i)
                message += (i ? " " : "") + args[i];
        else if (line.rfind(".BI ", 0) == 0)
            for (std::size_t i = 0; i < args.size(); ++i)
                message += i % 2 ? "<" + args[i] + ">" : args[i];
        else
            message = line;
        found.push_back(message);
    }
    return found;
}

std::vector<std::string> documented(const std::string &program, const std::string &where)
{
    return where == "man" ? man_messages(program) : readme_messages(program);
}

// text as a regular expression that matches it alone.
std::string literal(const std::string &text)
{
    std::string r;
    for (char ch : text) {
        if (std::strchr("\\^$.|?*+()[]{}", ch) != nullptr)
            r += '\\';
        r += ch;
    }
    return r;
}

// A documented message as a regular expression: each part that varies
// stands for one or more characters.
std::string pattern_of(const std::string &message)
{
    std::string r;
    for (std::size_t at = 0; at < message.size();) {
        std::size_t open = message.find('<', at), close = message.find('>', open);
        if (open == std::string::npos || close == std::string::npos) {
            r += literal(message.substr(at));
            break;
        }
        r += literal(message.substr(at, open - at)) + ".+";
        at = close + 1;
    }
    return r;
}

// Whether a program's standard error is one line, one that the README's
// table of errors gives for the program it names.
static bool documented_error(const std::string &err)
{
    std::size_t colon = err.find(": ");
    if (colon == std::string::npos || err.find('\n') != err.size() - 1)
        return false;
    for (const std::string &m : readme_messages(err.substr(0, colon)))
        if (std::regex_match(err, std::regex(pattern_of(m) + "\n")))
            return true;
    return false;
}

bool fault(const Case &c)
{
    bool full_disk = c.how.out_full;
    bool owner = false;
    for (const Entry &e : c.given) {
        full_disk = full_disk || (e.kind == Entry::link && e.text.str() == "/dev/full");
        owner = owner || e.uid != -1 || e.gid != -1;
    }
    bool attributes = c.folder_flags != 0;
    for (const Entry &e : c.given)
        attributes = attributes || e.flags != 0 || !e.xattrs.empty();
    return full_disk || owner || attributes || c.how.memory_mib != 0 || c.how.file_bytes >= 0 || c.how.closed != -1 ||
           c.unprivileged_in != -1 || c.how.stop.at != Stop::never || !c.how.refused.empty() || c.how.read_only || c.how.no_dev ||
           c.how.no_proc || !c.bound.empty() || c.no_inode_left;
}

std::vector<Case> faults_of(const std::vector<Case> &table, bool faults)
{
    std::vector<Case> some;
    for (const Case &c : table)
        if (fault(c) == faults)
            some.push_back(c);
    return some;
}

std::vector<Case> argument_cases(const std::string &program, const std::vector<Entry> &given,
                                 const std::vector<std::string> &files)
{
    std::string usage = "Usage: " + literal(program) + " \\[--help \\| --version\\]\n";
    for (const std::string &f : files)
        usage += "[\\s\\S]*\\b" + literal(f) + "\\b";
#ifdef _WIN32 // where the zip ships the pages as text
    usage += "[\\s\\S]*share\\\\doc\\\\dovak-kit\\\\" + literal(program) + "\\.txt[\\s\\S]*";
#else
    usage += "[\\s\\S]*\\b" + literal(program) + "\\(1\\)[\\s\\S]*";
#endif
    const std::string version = literal(program) + " \\(dovak kit\\) " + literal(KIT_VERSION) + "\n";
    auto unknown = [&](const std::string &arg) {
        return literal(program + ": unknown argument '" + arg + "' (try '" + program + " --help')") + "\n";
    };
    return {
        {.name = "--help", .given = given, .out = usage, .how = {.args = {"--help"}}},
        {.name = "--help in an empty folder", .out = usage, .how = {.args = {"--help"}}},
        {.name = "--version", .given = given, .out = version, .how = {.args = {"--version"}}},
        {.name = "--version then --help", .given = given, .out = version, .how = {.args = {"--version", "--help"}}},
        {.name = "an unknown argument", .given = given, .status = 2, .err = unknown("--hlep"), .how = {.args = {"--hlep"}}},
        {.name = "an unknown argument after --help",
         .given = given,
         .status = 2,
         .err = unknown("-x"),
         .how = {.args = {"--help", "-x"}}},
        {.name = "an unknown argument in an empty folder", .status = 2, .err = unknown("-h"), .how = {.args = {"-h"}}},
#ifndef _WIN32 // the test process itself dies there matching so long a pattern with std::regex
        {.name = "an unknown argument of 5000 bytes, shown whole",
         .given = given,
         .status = 2,
         .err = unknown(std::string(5000, 'x')),
         .how = {.args = {std::string(5000, 'x')}}},
#endif
        {.name = "an unknown argument with a space in it",
         .given = given,
         .status = 2,
         .err = unknown("--help me"),
         .how = {.args = {"--help me"}}},
        {.name = "an unknown argument of two lines, shown on one",
         .given = given,
         .status = 2,
         .err = unknown("--he\\nlp"),
         .how = {.args = {"--he\nlp"}}},
        {.name = "an unknown argument with a tab, a CR and terminal escapes",
         .given = given,
         .status = 2,
         .err = unknown("\\t\\r\\x1b[31mred\\x7f"),
         .how = {.args = {"\t\r\x1b[31mred\x7f"}}},
#ifndef _WIN32 // where the ANSI code page prints 0x80-0x9f as letters
        {.name = "an unknown argument with C1 controls, raw and in UTF-8",
         .given = given,
         .status = 2,
         .err = unknown("\\x9b31m\\xc2\\x9b0m\\x80\\x9f\xc2\xa0\xc2"),
         .how = {.args = {"\x9b" "31m\xc2\x9b" "0m\x80\x9f\xc2\xa0\xc2"}}},
#endif
#ifdef _WIN32
        {.name = "/? on Windows", .given = given, .out = usage, .how = {.args = {"/?"}}},
#else
        {.name = "/? elsewhere", .given = given, .status = 2, .err = unknown("/?"), .how = {.args = {"/?"}}},
#endif
        {.name = "--help on a full disk",
         .given = given,
         .status = 1,
         .err = literal(program + ": cannot write standard output: No space left on device") + "\n",
         .how = {.args = {"--help"}, .out_full = true}},
    };
}

void check_version_words(const std::string &program)
{
    const std::string version = KIT_VERSION;
    std::string page = slurp(source_dir() / "docs" / "man" / (program + ".1"));
    std::string title = page.substr(0, page.find('\n'));
    EXPECT_NE(title.find("\"dovak kit " + version + "\""), std::string::npos)
        << "the manual page of " << program << " is not of version " << version << ": " << title;
    std::string readme = slurp(source_dir() / "README.md");
    std::regex named("Version ([0-9][0-9.]*[0-9])|dovak-kit[-_]([0-9][0-9.]*[0-9])");
    int seen = 0;
    for (std::sregex_iterator m(readme.begin(), readme.end(), named), end; m != end; ++m, ++seen)
        EXPECT_EQ((*m)[1].matched ? (*m)[1].str() : (*m)[2].str(), version) << "the README says " << m->str();
    EXPECT_GT(seen, 0) << "the README gives no version";
    std::string changelog = slurp(source_dir() / "docs" / "changelog");
    EXPECT_EQ(changelog.rfind("dovak-kit (" + version + ") ", 0), 0u)
        << "the changelog's last entry is not of " << version << ": " << changelog.substr(0, changelog.find('\n'));
}

void check_messages(const std::string &program, const std::vector<Case> &table, const std::vector<Unseen> &unseen)
{
    std::vector<std::string> readme = readme_messages(program), man = man_messages(program);
    ASSERT_FALSE(readme.empty()) << "the README's table of errors gives nothing for " << program;
    std::set<std::string> in_readme(readme.begin(), readme.end()), in_man(man.begin(), man.end());
    for (const std::string &m : in_readme)
        EXPECT_TRUE(in_man.count(m)) << "in the README, not in the manual page of " << program << ": " << m;
    for (const std::string &m : in_man)
        EXPECT_TRUE(in_readme.count(m)) << "in the manual page of " << program << ", not in the README: " << m;

    // A row sees a message where its regular expression for standard error
    // matches the message with its varying parts filled in, as the system's
    // reasons and the rows' arguments fill them.
    std::vector<std::string> fill = {"No such file or directory", "Permission denied", "Is a directory",
                                     "No space left on device", "File too large", "Invalid argument"};
    for (const Case &c : table)
        fill.insert(fill.end(), c.how.args.begin(), c.how.args.end());
    for (const std::string &m : in_readme) {
        std::string seen_by;
        std::size_t open = m.find('<'), close = m.find('>', open);
        for (const Case &c : table) {
            if (c.err.empty())
                continue;
            std::regex want(c.err);
            for (const std::string &f : fill) {
                std::string text = open == std::string::npos ? m : m.substr(0, open) + f + m.substr(close + 1);
                if (std::regex_match(text + "\n", want))
                    seen_by = c.name;
            }
        }
        auto listed = std::find_if(unseen.begin(), unseen.end(), [&](const Unseen &u) { return u.message == m; });
        if (listed == unseen.end())
            EXPECT_FALSE(seen_by.empty()) << "documented, but no row of the table sees it: " << m;
        else
            EXPECT_TRUE(seen_by.empty()) << "listed as seen by no row, but the row '" << seen_by << "' sees it: " << m;
    }
    for (const Unseen &u : unseen) {
        EXPECT_TRUE(in_readme.count(u.message)) << "listed as seen by no row, but not documented: " << u.message;
        EXPECT_FALSE(u.why.empty()) << "listed as seen by no row without a reason: " << u.message;
    }
}

#ifndef _WIN32
// The inode flags of a file, as chattr sets them: the ioctls' numbers, as
// linux/fs.h gives them, which cannot be included beside sys/mount.h.
static const unsigned long get_flags = _IOR('f', 1, long), set_flags = _IOW('f', 2, long);

// A file's flags, or -1 with errno set.
static int flags_of(const fs::path &p)
{
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int flags = 0;
    bool ok = fd != -1 && ioctl(fd, get_flags, &flags) == 0;
    int e = errno;
    if (fd != -1)
        close(fd);
    errno = e;
    return ok ? flags : -1;
}

static bool give_flags(const fs::path &p, int flags)
{
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int now = 0;
    bool ok = fd != -1 && ioctl(fd, get_flags, &now) == 0 && ((now = (now & ~0xff) | flags), ioctl(fd, set_flags, &now) == 0);
    int e = errno;
    if (fd != -1)
        close(fd);
    errno = e;
    return ok;
}
#endif

// Takes append-only and immutable off the folder and what it holds, that
// it may be removed.
static void take_flags(const fs::path &dir)
{
#ifndef _WIN32
    auto take = [](const fs::path &p) {
        int f = flags_of(p);
        if (f != -1 && (f & (inode::append_only | inode::immutable)) != 0)
            give_flags(p, f & 0xff & ~(inode::append_only | inode::immutable));
    };
    take(dir);
    std::error_code ec;
    for (const auto &f : fs::directory_iterator(dir, ec))
        if (!f.is_symlink())
            take(f.path());
#else
    (void)dir;
#endif
}

// Gives the given files their flags and extended attributes, then the
// folder its flags; "" or why that cannot be done here.
static std::string give_attributes(const Case &c, const fs::path &dir)
{
#ifdef _WIN32
    for (const Entry &e : c.given)
        if (e.hidden && !SetFileAttributesW((dir / e.name).wstring().c_str(), FILE_ATTRIBUTE_HIDDEN))
            return "cannot hide " + e.name;
#else
    for (const Entry &e : c.given)
        for (const auto &[name, value] : e.xattrs)
            if (lsetxattr((dir / e.name).c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
                return "no extended attribute " + name + " on the scratch folder's file system: " + std::strerror(errno);
    for (const Entry &e : c.given)
        if (e.flags != 0 && !give_flags(dir / e.name, e.flags))
            return std::string("no inode flags on the scratch folder's file system: ") + std::strerror(errno);
    if (c.folder_flags != 0 && !give_flags(dir, c.folder_flags))
        return std::string("no inode flags on the scratch folder's file system: ") + std::strerror(errno);
#endif
    return "";
}

// Checks that a wanted file has the flags, attributes and hidden mark the
// entry gives it.
static void check_attributes(const fs::path &p, const Entry &e)
{
#ifdef _WIN32
    if (e.hidden) {
        EXPECT_NE(GetFileAttributesW(p.wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << e.name << " is no longer hidden";
    }
#else
    if (e.flags != 0) {
        EXPECT_EQ(flags_of(p) & 0xff, e.flags) << e.name << ": inode flags";
    }
    for (const auto &[name, value] : e.xattrs) {
        char got[4096];
        ssize_t n = lgetxattr(p.c_str(), name.c_str(), got, sizeof got);
        EXPECT_TRUE(n >= 0 && std::string(got, static_cast<std::size_t>(n)) == value) << e.name << ": " << name
                                                                                     << " lost or changed";
    }
#endif
}

std::string acl_nobody(int perms)
{
    // The version, then each entry: its tag, its permissions and its id.
    std::string acl;
    auto put = [&acl](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    put(2, 4);
    const std::uint32_t entries[][3] = {{0x01, 6, 0xffffffff}, {0x02, static_cast<std::uint32_t>(perms), 65534}, {0x04, 4, 0xffffffff},
                                        {0x10, 6, 0xffffffff}, {0x20, 4, 0xffffffff}};
    for (const auto &e : entries)
        put(e[0], 2), put(e[1], 2), put(e[2], 4);
    return acl;
}

// A mount namespace of the test process's own, for a case's mounts: entered
// with unshare and left for the one the process had, so that its later
// rows see none of them. Root only.
struct own_namespace {
    int back = -1;

    std::string enter(const Case &c, const fs::path &box, const fs::path &dir)
    {
        (void)box;
        if (c.bound.empty() && !c.no_inode_left)
            return "";
#ifdef _WIN32
        (void)dir;
        return "no mounts on Windows";
#else
        back = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (back == -1 || unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("no mount namespace of the test's own: ") + std::strerror(errno);
        if (c.no_inode_left) {
            // The folder's own inode and one for each given entry.
            std::size_t inodes = 1;
            for (const Entry &e : c.given)
                inodes += e.kind == Entry::hard_link || e.kind == Entry::none ? 0 : 1;
            std::string options = "nr_inodes=" + std::to_string(inodes) + ",mode=0755";
            if (mount("none", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
                return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        }
        return "";
#endif
    }

    // Binds a file of the given text onto the name c.bound.
    std::string bind(const Case &c, const fs::path &box, const fs::path &dir)
    {
        if (c.bound.empty())
            return "";
#ifdef _WIN32
        (void)box, (void)dir;
        return "no mounts on Windows";
#else
        spill(box / "bound", slurp(dir / c.bound));
        if (mount((box / "bound").c_str(), (dir / c.bound).c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("cannot bind a file onto another: ") + std::strerror(errno);
        return "";
#endif
    }

    void leave()
    {
#ifndef _WIN32
        if (back != -1) {
            if (setns(back, CLONE_NEWNS) != 0)
                throw std::runtime_error(std::string("cannot leave the test's mount namespace: ") + std::strerror(errno));
            close(back);
            back = -1;
        }
#endif
    }
    ~own_namespace() { leave(); }
};

// A file held open by the test while the program runs, as another program
// may hold it: on Windows for reading and writing, and letting others read
// and write it, but not move it.
struct held_file {
#ifdef _WIN32
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit held_file(const fs::path &p)
    {
        if (!p.empty())
            h = CreateFileW(p.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!p.empty() && h == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot hold " + p.string() + " open");
    }
    void let_go()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
#else
    explicit held_file(const fs::path &) {}
    void let_go() {}
#endif
    ~held_file() { let_go(); }
};

void check(const std::string &prog, const Case &c)
{
    How how = c.how;
    how.unprivileged = c.unprivileged_in != -1;
    if (!can_limit_memory()) {
        if (how.memory_mib != 0 && c.status != 0)
            GTEST_SKIP() << no_memory_limit();
        how.memory_mib = 0;
    }
#ifdef _WIN32
    if (c.unprivileged_in != -1)
        GTEST_SKIP() << "permission bits do not apply on Windows";
    if (c.how.file_bytes >= 0)
        GTEST_SKIP() << "no limit on file size can be set here";
    if (c.how.stop.at > Stop::after_ms)
        GTEST_SKIP() << "no system call to stop a Windows program at";
    if (!c.how.refused.empty())
        GTEST_SKIP() << "no system calls to refuse a Windows program (and its new output always has a name)";
    if (c.how.read_only)
        GTEST_SKIP() << "no read-only mount of a folder on Windows";
    if (c.how.closed != -1)
        GTEST_SKIP() << "no closed standard streams on Windows";
    if (c.how.no_dev)
        GTEST_SKIP() << "no /dev to hide on Windows";
    if (c.how.ignored != 0)
        GTEST_SKIP() << "no signals to ignore on Windows";
    if (c.how.terminal)
        GTEST_SKIP() << "no terminal to give a Windows program here";
    if (c.how.out_full)
        GTEST_SKIP() << "no /dev/full for standard output on Windows";
    for (const Entry &e : c.given)
        if (e.kind == Entry::link)
            GTEST_SKIP() << "no symbolic links (to /dev/full, say) on Windows";
#endif
    int flags = c.folder_flags;
    for (const Entry &e : c.given) {
        flags |= e.flags;
#ifdef _WIN32
        if (e.uid != -1 || e.gid != -1)
            GTEST_SKIP() << "no owners to give a file on Windows";
        if (e.flags != 0 || !e.xattrs.empty())
            GTEST_SKIP() << "no inode flags nor extended attributes on Windows";
#else
        if ((e.uid != -1 || e.gid != -1) && geteuid() != 0)
            GTEST_SKIP() << "only root may give a file another owner";
        if (e.hidden)
            GTEST_SKIP() << "no hidden attribute but on Windows";
#endif
    }
#ifdef _WIN32
    if (c.folder_flags != 0 || !c.bound.empty() || c.no_inode_left || c.how.no_proc)
        GTEST_SKIP() << "no inode flags, mounts of a test's own nor /proc on Windows";
#else
    if ((flags & (inode::append_only | inode::immutable)) != 0 && geteuid() != 0)
        GTEST_SKIP() << "only root may make a file or a folder append-only or immutable";
    if ((!c.bound.empty() || c.no_inode_left) && geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of the test's own takes root: an ordinary user's takes a user namespace, "
                        "which would stay the test process's for its later rows";
    if (!c.held_open.empty())
        GTEST_SKIP() << "a file held open keeps no other process from moving it but on Windows";
#endif
    fs::path box = scratch();
    fs::path dir = box / "work";
    fs::create_directory(dir);
    own_namespace mounts;
    std::string why = mounts.enter(c, box, dir);
    if (why.empty())
        for (const Entry &e : c.given)
            lay_out(dir, e);
    if (why.empty())
        why = mounts.bind(c, box, dir);
    if (why.empty())
        why = give_attributes(c, dir);
    if (!why.empty()) {
        mounts.leave();
        take_flags(dir);
        fs::remove_all(box);
        GTEST_SKIP() << why;
    }
    if (c.unprivileged_in != -1) {
        fs::permissions(box, fs::perms(0755));
        fs::permissions(dir, static_cast<fs::perms>(c.unprivileged_in));
    }
    held_file held(c.held_open.empty() ? fs::path() : dir / c.held_open);

    Result r;
    try {
        r = run(prog, dir, how);
    } catch (const unsupported &e) {
        // The folder's flags first: an append-only folder's mode cannot change.
        mounts.leave();
        take_flags(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(box);
        GTEST_SKIP() << e.what();
    }
    held.let_go();
    take_flags(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    // A given file of its own mode is made readable to compare, where the
    // run left it.
    for (const Entry &e : c.given)
        if (e.mode != -1 && fs::exists(fs::symlink_status(dir / e.name)))
            fs::permissions(dir / e.name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.status, c.status) << "standard error: " << r.err;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << "standard error: " << r.err << "\nwanted: " << c.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << "standard output: " << r.out << "\nwanted: " << c.out;
    EXPECT_TRUE(r.err.empty() || documented_error(r.err)) << "standard error is not one line of the README's table of errors: " << r.err;

    std::set<std::string> named;
    for (const Entry &e : c.want) {
        named.insert(e.name);
        fs::path p = dir / e.name;
        if (e.kind == Entry::none) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << e.name << " should not exist";
            continue;
        }
        if (e.kind == Entry::dir) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(p))) << e.name << " is no longer a folder";
            continue;
        }
        if (e.kind == Entry::link) {
            EXPECT_TRUE(fs::is_symlink(p) && fs::read_symlink(p) == e.text.str()) << e.name << " is no longer a link to "
                                                                           << e.text.str();
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(p)) << e.name << " is missing";
        // A row of 20000 items takes 40007 bytes: a larger file is not read.
        if (e.kind == Entry::row) {
            ASSERT_LE(fs::file_size(p), 40008u) << e.name << " is larger than any row the generator may write";
        }
        std::string got = text_of(p), values, why;
        if (e.kind == Entry::row)
            EXPECT_TRUE(generated_row(got, values, why)) << e.name << " holds no row the generator may write: " << why;
        else
            EXPECT_TRUE(got == e.text.str()) << e.name << ": " << difference(e.text, got);
        check_attributes(p, e);
#ifndef _WIN32 // where a file has no permission bits, only a read-only mark, and no owner
        if (e.mode != -1) {
            EXPECT_EQ(static_cast<int>(fs::status(p).permissions() & fs::perms::mask), e.mode)
                << e.name << ": mode " << std::oct << static_cast<int>(fs::status(p).permissions() & fs::perms::mask);
        }
        struct stat st;
        if ((e.uid != -1 || e.gid != -1) && stat(p.c_str(), &st) == 0) {
            EXPECT_EQ(static_cast<int>(st.st_uid), e.uid == -1 ? static_cast<int>(st.st_uid) : e.uid) << e.name << ": owner";
            EXPECT_EQ(static_cast<int>(st.st_gid), e.gid == -1 ? static_cast<int>(st.st_gid) : e.gid) << e.name << ": group";
        }
#endif
    }
    for (const Entry &e : c.given) {
        if (named.insert(e.name).second && e.kind == Entry::file) {
            if (e.size == 0) {
                EXPECT_EQ(slurp(dir / e.name), e.text.str()) << e.name << " was changed";
            } else {
                // Its text, and a hole of zeros that need not be read through.
                std::ifstream f(dir / e.name, std::ios::binary);
                std::string head(e.text.size(), '\0');
                f.read(head.data(), static_cast<std::streamsize>(head.size()));
                EXPECT_EQ(head, e.text.str()) << e.name << " was changed";
                EXPECT_EQ(fs::file_size(dir / e.name), e.size) << e.name << " was changed";
            }
        }
    }
    for (const auto &f : fs::directory_iterator(dir))
        EXPECT_TRUE(named.count(f.path().filename().string())) << "unexpected file " << f.path().filename();

    mounts.leave();
    take_flags(dir);
    if (!::testing::Test::HasFailure())
        fs::remove_all(box);
    else
        std::cerr << "scratch directory kept: " << box.string() << "\n";
}

std::string test_name(const std::string &case_name)
{
    std::string t;
    for (char ch : case_name)
        t += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return t;
}

} // namespace kit
