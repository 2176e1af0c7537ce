// Replaces a program's output file whole, or not at all: the output is
// written to a new file in the output's folder, which takes the old file's
// place, by a rename, only once it is whole. Whatever ends the
// program before that (a failure and its exit, SIGINT, SIGTERM, SIGHUP,
// SIGPIPE, a write past the file-size limit) leaves the old file as it was
// and no new file behind. Each program has one output:
//
//   int fd = replace::open_output("dovak.out"); // -1: "cannot open", errno
//   replace::empty_output();                    // -1: "cannot write", errno
//   replace::write_all(fd, p, n);               // false: "cannot write", errno
//   replace::commit_output();                   // -1: "cannot write", errno
//
// An output that cannot be replaced without losing something an in-place
// write keeps is written in place, as a plain open would: a symbolic link, a
// device, a FIFO, a file of more than one hard link, a file in a folder the
// user may not write, or one whose owner the user cannot give the new file.
// empty_output() empties such a file once the program is about to write it,
// so that a program may open its output long before it has anything to put
// there; it does nothing to a new file.
//
// On Linux the new file is unnamed (O_TMPFILE) while it is written, so that
// even SIGKILL leaves nothing behind. At the end it is linked in under the
// output's name where there was no output; else under a temporary name,
// since a link cannot replace a file, and it then swaps names with the old
// file, which goes (or, where the file system cannot swap, it is renamed
// over the old file). Where the file system has no unnamed files, and on
// Windows, the new file has a temporary name from the start, is closed, and
// then renamed over the old one, and is removed on failure; on Windows
// it is also marked to be deleted when closed, so that a process ended from
// outside leaves nothing either. The temporary name is the output's name
// followed by .PID-N.tmp.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace replace {

enum class way { none, in_place, unnamed, named };

// The output of this process. The signal handlers read temp and named, so
// temp is filled in before named is set.
struct output {
    const char *name = nullptr;
    int fd = -1;
    way how = way::none;
    bool existed = false;                  // there was an output to replace
    char temp[1024] = {};                  // the new file's name, while it has one
    volatile std::sig_atomic_t named = 0;  // temp names a file to remove if the program ends now
    bool exit_hook = false;                // remove_temp runs at exit
};

inline output out;

// Removes the new file where it has a name: at exit, in a handler, on
// failure. Nothing here but what a signal handler may call.
inline void remove_temp()
{
    if (out.named) {
#ifdef _WIN32
        // Open, it cannot be deleted by name; closed, it is deleted anyway
        // where it was marked so.
        if (out.fd != -1)
            _close(out.fd), out.fd = -1;
        DeleteFileA(out.temp);
#else
        unlink(out.temp);
#endif
        out.named = 0;
    }
}

extern "C" inline void replace_at_exit() { remove_temp(); }

// Fails with errno as the step that failed left it, once the new file is
// gone.
inline int fail()
{
    int e = errno;
    remove_temp();
    out.how = way::none;
    errno = e;
    return -1;
}

// An output's name: a short name in the working folder, as each program's
// is, checked as the program is compiled, so that the new file's name
// beside it always fits in out.temp and the new file's folder is the
// working folder. The check calls a function that is not constexpr, which
// makes a name that breaks the rule fail to compile.
void an_output_name_is_a_short_name_in_the_working_folder();

struct output_name {
    const char *text;
    consteval output_name(const char *name) : text(name)
    {
        std::size_t n = 0;
        for (; name[n] != '\0'; ++n)
            if (name[n] == '/' || name[n] == '\\')
                an_output_name_is_a_short_name_in_the_working_folder();
        if (n == 0 || n > 100)
            an_output_name_is_a_short_name_in_the_working_folder();
    }
};

// A name beside the output for the new file: NAME.PID-N.tmp.
inline void temp_name(long pid, int n) { std::snprintf(out.temp, sizeof out.temp, "%s.%ld-%d.tmp", out.name, pid, n); }

// Forgets an output that a failure left open: a fuzzing driver runs one
// program input after input, and closes what each left open itself.
inline void start_afresh()
{
    remove_temp();
    out.fd = -1;
    out.how = way::none;
    if (!out.exit_hook)
        out.exit_hook = std::atexit(replace_at_exit) == 0;
}

#ifdef _WIN32

// errno for the Windows error of the last call, for the program's message.
inline int errno_of_last_error()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// Marks the new file to be deleted when it is closed, or clears the mark.
inline bool delete_on_close(int fd, bool yes)
{
    FILE_DISPOSITION_INFO d{static_cast<BOOLEAN>(yes)};
    return SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), FileDispositionInfo, &d,
                                      sizeof d) != 0;
}

inline int in_place(int keep)
{
    out.how = way::in_place;
    out.fd = keep != -1 ? keep : _open(out.name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    return out.fd;
}

inline int open_output(output_name output)
{
    const char *name = output.text;
    start_afresh();
    out.name = name;
    // Refused as an in-place open would be (a read-only file, a
    // directory), without emptying the file.
    int keep = _open(name, _O_WRONLY | _O_BINARY);
    if (keep == -1 && errno != ENOENT)
        return -1;
    if (keep != -1) {
        HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(keep));
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) || info.nNumberOfLinks > 1 ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return in_place(keep);
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int n = 0; h == INVALID_HANDLE_VALUE && n < 100; ++n) {
        temp_name(static_cast<long>(GetCurrentProcessId()), n);
        h = CreateFileA(out.temp, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        int e = GetLastError() == ERROR_ACCESS_DENIED && keep != -1 ? 0 : errno_of_last_error();
        if (e == 0) // a folder the user may not write: in place
            return in_place(keep);
        if (keep != -1)
            _close(keep);
        errno = e;
        return -1;
    }
    out.named = 1;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
        if (keep != -1)
            _close(keep);
        return fail();
    }
    // Where the mark is refused, a process ended from outside leaves the
    // new file behind; the exit hook removes it on any other way out.
    (void)delete_on_close(fd, true);
    if (keep != -1)
        _close(keep);
    out.how = way::named;
    out.fd = fd;
    return fd;
}

inline int empty_output()
{
    if (out.how != way::in_place)
        return 0;
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(out.fd))) != FILE_TYPE_DISK)
        return 0; // a device cannot be emptied, and need not be
    return _chsize_s(out.fd, 0) == 0 ? 0 : -1;
}

inline int commit_output()
{
    int fd = out.fd;
    out.fd = -1;
    if (out.how == way::in_place) {
        out.how = way::none;
        return _close(fd);
    }
    delete_on_close(fd, false); // where it fails, the file is gone: MoveFileEx below says so
    if (_close(fd) != 0)
        return fail();
    if (!MoveFileExA(out.temp, out.name, MOVEFILE_REPLACE_EXISTING)) {
        errno = errno_of_last_error();
        return fail();
    }
    out.named = 0;
    out.how = way::none;
    return 0;
}

#else

// The signals that end a program and may be caught: each removes a named
// new file, then ends the program as it would have ended anyway, so that
// its exit status is still 128 + the signal's number. A signal the program
// was started with ignored stays ignored.
constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" inline void replace_on_signal(int sig)
{
    remove_temp(); // unrun: signal
    std::signal(sig, SIG_DFL);
    raise(sig); // delivered once the handler returns, with the default action
}

inline void guard_signals()
{
    for (int sig : fatal_signals) {
        struct sigaction on{}, was{};
        on.sa_handler = replace_on_signal;
        sigemptyset(&on.sa_mask);
        if (sigaction(sig, &on, &was) == 0 && was.sa_handler == SIG_IGN)
            sigaction(sig, &was, nullptr);
    }
}

// Blocks the fatal signals while a name is made and recorded, so that none
// comes between the two; `was` keeps the mask to go back to.
inline void block_signals(sigset_t *was)
{
    sigset_t s;
    sigemptyset(&s);
    for (int sig : fatal_signals)
        sigaddset(&s, sig);
    sigprocmask(SIG_BLOCK, &s, was);
}

inline void unblock_signals(const sigset_t *was) { sigprocmask(SIG_SETMASK, was, nullptr); }

// A new file with a name of its own beside the output, made with 0666 less
// the umask, as the output itself would be.
inline int named_file()
{
    guard_signals();
    int fd = -1;
    for (int n = 0; fd == -1 && n < 100; ++n) {
        temp_name(static_cast<long>(getpid()), n);
        sigset_t was;
        block_signals(&was);
        fd = ::open(out.temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd != -1)
            out.named = 1;
        int e = errno;
        unblock_signals(&was);
        errno = e;
        if (fd == -1 && errno != EEXIST)
            return -1;
    }
    if (fd != -1)
        out.how = way::named;
    return fd;
}

// The new file: unnamed where the file system allows, else named; in the
// output's folder, the working folder, for rename to put it in the old
// one's place.
inline int new_file()
{
#ifdef O_TMPFILE
    int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd != -1) {
        out.how = way::unnamed;
        return fd;
    }
    // Not on this file system, or not in this kernel (which then takes
    // O_TMPFILE for O_DIRECTORY).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
#endif
    return named_file();
}

// Closes a descriptor on the way out of a failure, errno kept.
inline void drop(int fd)
{
    int e = errno;
    close(fd);
    errno = e;
}

// Drops the new file: closed, and its name removed where it has one.
inline void drop_new(int fd)
{
    drop(fd);
    int e = errno;
    remove_temp();
    out.how = way::none;
    errno = e;
}

inline int in_place()
{
    out.how = way::in_place;
    out.fd = ::open(out.name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return out.fd;
}

inline int open_output(output_name output)
{
    const char *name = output.text;
    start_afresh();
    out.name = name;
    // Past a file-size limit a write then fails with EFBIG, which the
    // program reports, rather than killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    struct stat old;
    bool exists = out.existed = lstat(name, &old) == 0;
    if (!exists && errno != ENOENT)
        return in_place(); // the open says why
    if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1))
        return in_place();
    // Refused as an in-place open would refuse it (a read-only file, say),
    // without opening it: the open would say why.
    if (exists && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0)
        return in_place();
    int fd = new_file();
    if (fd == -1) {
        if (exists && (errno == EACCES || errno == EPERM))
            return in_place(); // a folder the user may not write
        return -1;
    }
    if (exists) {
        // The new file takes the old one's owner, where the user may give
        // it (else the file is written in place), then its mode.
        struct stat mine;
        if (fstat(fd, &mine) != 0) {
            drop_new(fd);
            return -1;
        }
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) {
            drop_new(fd);      // unrun: owner
            return in_place(); // unrun: owner
        }
        if ((mine.st_mode & 07777) != (old.st_mode & 07777) && fchmod(fd, old.st_mode & 07777) != 0) {
            drop_new(fd);
            return -1;
        }
    }
    out.fd = fd;
    return fd;
}

inline int empty_output()
{
    if (out.how != way::in_place)
        return 0;
    struct stat s;
    if (fstat(out.fd, &s) != 0)
        return -1;
    // A device or a FIFO cannot be emptied, and need not be.
    return !S_ISREG(s.st_mode) || ftruncate(out.fd, 0) == 0 ? 0 : -1;
}

// Links the unnamed file in: by AT_EMPTY_PATH, which the system may keep
// to the privileged, else through /proc.
inline int link_fd(int fd, const char *to)
{
    int r = linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
    if (r != 0 && (errno == ENOENT || errno == EPERM)) {
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        r = linkat(AT_FDCWD, proc, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
    }
    return r;
}

// Links the unnamed file in under a temporary name.
inline int link_unnamed(int fd)
{
    guard_signals();
    for (int n = 0; n < 100; ++n) {
        temp_name(static_cast<long>(getpid()), n);
        sigset_t was;
        block_signals(&was);
        int r = link_fd(fd, out.temp);
        if (r == 0)
            out.named = 1;
        int e = errno;
        unblock_signals(&was); // a signal that came meanwhile removes the name now
        errno = e;
        if (r == 0)
            return 0;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Ends a commit once the new output and the old one have swapped names:
// the old one, now under the temporary name, goes. A SIGKILL before that
// leaves the old output, whole, under that name. A swap, unlike a rename
// over the old file, leaves the new file to be written out in the system's
// own time: on a file system that discards freed blocks at once, the old
// file's discard would otherwise wait behind those writes.
inline int swapped()
{
    unlink(out.temp);
    out.named = 0;
    out.how = way::none;
    return 0;
}

// Puts the new file, closed, in the old one's place by a plain rename. A
// SIGKILL before it leaves the new file, whole, under its temporary name.
inline int renamed()
{
    if (rename(out.temp, out.name) != 0)
        return fail();
    out.named = 0;
    out.how = way::none;
    return 0;
}

inline int commit_output()
{
    int fd = out.fd;
    out.fd = -1;
    switch (out.how) {
    case way::in_place:
        out.how = way::none;
        return close(fd);
    case way::unnamed:
        // Where there was no output, the new one takes its name at once, by
        // a link, which fails where a file has since taken it.
        if (!out.existed) {
            if (link_fd(fd, out.name) == 0) {
                out.how = way::none;
                if (close(fd) == 0)
                    return 0;
                int e = errno;
                unlink(out.name);
                errno = e;
                return -1;
            }
            if (errno != EEXIST) {
                drop_new(fd);
                return -1;
            }
        }
        if (link_unnamed(fd) != 0) {
            drop_new(fd);
            return -1;
        }
        // Closed once it has a name, and before it takes the old one's
        // place: a close that fails, as a network file system's may when it
        // cannot write the file out, then leaves the old output as it was.
        if (close(fd) != 0)
            return fail();
        if (renameat2(AT_FDCWD, out.temp, AT_FDCWD, out.name, RENAME_EXCHANGE) == 0)
            return swapped();
        if (errno != EINVAL && errno != ENOSYS && errno != ENOENT)
            return fail();
        return renamed(); // no swap on this file system, or no old file now
    case way::named:
        if (close(fd) != 0)
            return fail();
        return renamed();
    case way::none:
        break; // unrun: no-output
    }
    errno = EBADF;
    return -1; // unrun: no-output
}

#endif

// Writes what it can of n bytes at p to the output; 0 with errno set where
// it writes nothing. The Windows C library reports a short write as a
// failure, and loses both how much it wrote and why, so there the system is
// asked directly; where it writes nothing, one byte through the C library,
// which cannot be short, either goes through or sets errno from the
// system's own error.
inline std::size_t write_some(int fd, const void *p, std::size_t n)
{
#ifdef _WIN32
    DWORD wrote = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (WriteFile(h, p, static_cast<DWORD>(n < (1u << 30) ? n : 1u << 30), &wrote, nullptr) && wrote != 0)
        return wrote;
    return _write(fd, p, 1) == 1 ? 1 : 0;
#else
    ssize_t wrote;
    while ((wrote = write(fd, p, n)) == -1 && errno == EINTR) {
    }
    return wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
#endif
}

// Writes all n bytes at p to the output; false with errno set where it
// cannot. After a short write errno need not say why, so the rest is tried
// again until a write makes no progress: that one sets errno to the true
// reason.
inline bool write_all(int fd, const void *p, std::size_t n)
{
    const char *at = static_cast<const char *>(p);
    for (std::size_t wrote; n != 0; at += wrote, n -= wrote)
        if ((wrote = write_some(fd, at, n)) == 0)
            return false;
    return true;
}

} // namespace replace
