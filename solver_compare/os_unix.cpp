// dovak_compare's system layer on Unix (os.hpp): posix_spawn, a process
// group for each program started, and signals taken by sigtimedwait, so
// that one wait sees a program end, its time run out and Ctrl-C alike.
#ifndef _WIN32

#include "os.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace os {

namespace {

// The signals the program takes itself, by sigtimedwait: a child's end,
// and the interrupts. Blocked from catch_interrupts() on, and given back
// to every program started, with their default actions.
sigset_t taken()
{
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&s, sig);
    return s;
}

int noted = 0; // the interrupt that came, or 0

// Takes a signal that came, waiting at most until deadline where wait is
// true; notes an interrupt. False where none came in time.
bool take_signal(bool wait, std::chrono::steady_clock::time_point deadline)
{
    const sigset_t set = taken();
    const auto ns = wait ? std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                       deadline - std::chrono::steady_clock::now())
                                                       .count())
                         : 0;
    const timespec left{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    int sig = sigtimedwait(&set, nullptr, &left);
    if (sig != SIGCHLD && sig > 0) // untaken 2: interrupted
        noted = sig;               // unrun: interrupted
    return sig > 0;
}

// path from the current folder, so that it is found from any other.
std::string absolute(const std::string &path)
{
    char here[4096];
    if (path[0] == '/' || getcwd(here, sizeof here) == nullptr)
        return path;
    return std::string(here) + "/" + path;
}

bool executable(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES; // as exec says of a folder
        return false;
    }
    return access(path.c_str(), X_OK) == 0;
}

} // namespace

const char *const exe_suffix = "";

bool find_program(const std::string &name, std::string &path) noexcept
{
    if (name.find('/') != std::string::npos) {
        path = absolute(name);
        return executable(path);
    }
    const char *dirs = std::getenv("PATH");
    std::string all = dirs != nullptr ? dirs : "/usr/local/bin:/usr/bin:/bin";
    int why = ENOENT;
    for (std::size_t at = 0;;) {
        std::size_t colon = all.find(':', at);
        std::string dir = all.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        path = absolute((dir.empty() ? std::string(".") : dir) + "/" + name);
        if (executable(path))
            return true;
        if (errno == EACCES)
            why = EACCES; // found, but not to be run: said if no other is found
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    errno = why;
    return false;
}

bool start(child &c, const std::string &path, const std::vector<std::string> &args, const std::string &dir,
           const std::string &err) noexcept
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
    // A group of its own, which Ctrl-C at the terminal does not reach, and
    // which a kill reaches whole; the signals this program takes given back.
    sigset_t none, defaults = taken();
    sigemptyset(&none);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int e = posix_spawn(&pid, path.c_str(), &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (e != 0) {
        errno = e;
        return false;
    }
    c.pid = pid;
    return true;
}

void stop(child &c) noexcept
{
    kill(-static_cast<pid_t>(c.pid), SIGKILL);
    kill(static_cast<pid_t>(c.pid), SIGKILL);
    // The signals that would interrupt the wait are blocked.
    waitpid(static_cast<pid_t>(c.pid), nullptr, 0);
    c.pid = -1;
}

ending wait(child &c, long limit_ms) noexcept
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms < 0 ? 0 : limit_ms);
    for (;;) {
        int st;
        pid_t got = waitpid(static_cast<pid_t>(c.pid), &st, WNOHANG);
        if (got == static_cast<pid_t>(c.pid)) {
            // What it started and left behind goes with its group, as on
            // Windows with its job. The group's number is not given to
            // another process while one of the group lives.
            kill(-static_cast<pid_t>(c.pid), SIGKILL);
            c.pid = -1;
            if (WIFSIGNALED(st))
                return {ending::signalled, static_cast<unsigned long>(WTERMSIG(st))};
            return {ending::exited, static_cast<unsigned long>(WEXITSTATUS(st))};
        }
        if (noted != 0) {     // untaken 0: interrupted
            stop(c);          // unrun: interrupted
            return {ending::interrupted, 0};
        }
        if (limit_ms >= 0 && std::chrono::steady_clock::now() >= deadline) {
            stop(c);
            return {ending::timed_out, 0};
        }
        // A child's end, an interrupt, or the deadline; without a limit, a
        // minute at a time, the deadline then moved on.
        if (!take_signal(true, limit_ms >= 0 ? deadline : std::chrono::steady_clock::now() + std::chrono::minutes(1)))
            continue;
    }
}

std::string own_folder() noexcept
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0) // untaken 0: proc
        n = 0;  // unrun: proc
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

bool make_scratch(const char *name, std::string &path) noexcept
{
    const char *tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    if (mkdtemp(t.data()) == nullptr)
        return false;
    path = t;
    return true;
}

bool make_folder(const std::string &path) noexcept { return mkdir(path.c_str(), 0777) == 0; }

void remove_tree(const std::string &path) noexcept
{
    std::error_code e;
    std::filesystem::remove_all(path, e);
}

void catch_interrupts() noexcept
{
    // A child's end must reach take_signal, which it would not if SIGCHLD
    // were ignored: its end would go unreported and waitpid fail.
    std::signal(SIGCHLD, SIG_DFL);
    const sigset_t set = taken();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// One look is enough: of the signals pending, the interrupts, of lower
// numbers, are taken before a child's end.
int interrupted() noexcept
{
    take_signal(false, {});
    return noted;
}

void die_of(int sig) noexcept
{
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    std::_Exit(128 + sig); // a signal the program started with ignored, which it then never sees
}

std::string ending_text(unsigned long code) noexcept
{
    return "signal " + std::to_string(code) + " (" + strsignal(static_cast<int>(code)) + ")";
}

} // namespace os

#endif
