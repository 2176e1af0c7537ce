// The POSIX half of replace.hpp (Linux). The new file is unnamed
// (O_TMPFILE) while it is written, so that even SIGKILL leaves nothing
// behind. At the end it is linked in under the output's name where there was
// no output; else under a temporary name, since a link cannot replace a
// file, and it then swaps names with the old file, which goes (or, where the
// file system cannot swap, it is renamed over the old file). Where the file
// system has no unnamed files, the new file has its temporary name from the
// start, is closed, and is then put in place the same way.
#pragma once

#include <cstring>

#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

namespace replace {

// The signals whose default ends the program and that may be caught: each
// removes a named new file, then ends the program as it would have ended,
// so that its exit status is still 128 + the signal's number; and the
// real-time ones, whose default ends it too. Not SIGXFSZ, which the program
// ignores so that a write past the file-size limit fails with EFBIG, and
// not the signals of the program's own faults (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGSYS, SIGTRAP), which the sanitizers and debuggers take, and
// after which nothing more should run.
constexpr int fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                 SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
                                 SIGSTKFLT,
#endif
};

inline void remove_temp()
{
    if (out.named) {
        unlink(out.temp);
        out.named = 0;
    }
}

extern "C" inline void replace_on_signal(int sig)
{
    remove_temp();
    std::signal(sig, SIG_DFL);
    raise(sig); // delivered once the handler returns, with the default action
}

inline sigset_t fatal_set()
{
    sigset_t all;
    sigemptyset(&all);
    for (int sig : fatal_signals)
        sigaddset(&all, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&all, sig);
    return all;
}

// Holds the signals back, blocked, till let_signals_go puts back the mask
// that hold_signals gave.
inline sigset_t hold_signals()
{
    const sigset_t all = fatal_set();
    sigset_t was;
    sigprocmask(SIG_BLOCK, &all, &was);
    return was;
}

inline void let_signals_go(const sigset_t &was) { sigprocmask(SIG_SETMASK, &was, nullptr); }

// Installs the handlers, but for a signal the program was started with
// ignored, which stays ignored.
inline void guard_signals()
{
    const sigset_t all = fatal_set();
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&all, sig) != 1)
            continue;
        struct sigaction on{}, was{};
        on.sa_handler = replace_on_signal;
        sigemptyset(&on.sa_mask);
        sigaction(sig, &on, &was);
        if (was.sa_handler == SIG_IGN)
            sigaction(sig, &was, nullptr);
    }
}

// Links the unnamed file fd in under the name to: by AT_EMPTY_PATH, which
// the system may keep to the privileged, else through /proc.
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

// Gives the new file a temporary name beside the output: makes it there
// (where fd is -1; its descriptor, or -1) or links the unnamed file fd in
// under it (0, or -1). The caller holds the signals back, so that none
// comes between making the name and recording it.
inline int name_new(int fd)
{
    for (int n = 0; n < 100; ++n) {
        temp_name(static_cast<long>(getpid()), n);
        int r = fd == -1 ? ::open(out.temp, O_RDWR | O_CREAT | O_EXCL | own, 0666) : link_fd(fd, out.temp);
        if (r != -1)
            out.named = 1;
        if (r != -1 || errno != EEXIST)
            return r;
    }
    return -1;
}

// The new file, made with 0666 less the umask, as the output itself would
// be, in the output's folder (the working folder) for a rename to put it in
// the old one's place: unnamed where the file system allows, else named.
// Open to read too, for the new output to be written in place from it.
inline int new_file()
{
#ifdef O_TMPFILE
    int fd = ::open(".", O_TMPFILE | O_RDWR | own, 0666);
    if (fd != -1) {
        out.how = way::unnamed;
        return fd;
    }
    // Not on this file system, or not in this kernel (which then takes
    // O_TMPFILE for O_DIRECTORY).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
#endif
    // Named from the start, for the whole of the work: the handlers remove
    // the name. A signal that comes as it is made does so once it is
    // recorded.
    guard_signals();
    out.how = way::named;
    sigset_t was = hold_signals();
    int named = name_new(-1);
    int e = errno;
    let_signals_go(was);
    errno = e;
    return named;
}

// The inode flags of fd that chattr sets; 0 where the file system has none.
inline int flags_of(int fd)
{
    int flags = 0;
    ioctl(fd, FS_IOC_GETFLAGS, &flags);
    return flags & FS_FL_USER_MODIFIABLE;
}

// Where the files a and b have the same extended attributes, their ACLs and
// security labels among them, of the same values. A new file that the
// system gives the same label as every new file in the folder has the old
// file's label where that is the old file's too.
// Where neither has any (a file system without them), that is so too.
inline bool same_attributes(int a, int b)
{
    char names[4096], others[4096];
    ssize_t n = flistxattr(a, names, sizeof names);
    if (n != flistxattr(b, others, sizeof others))
        return false;
    for (const char *name = names; name < names + n; name += std::strlen(name) + 1) {
        char value[4096] = {}, other[4096] = {};
        bool same = (fgetxattr(a, name, value, sizeof value) == fgetxattr(b, name, other, sizeof other)) &
                    (std::memcmp(value, other, sizeof value) == 0);
        if (!same)
            return false;
    }
    return true;
}

// Where a new file can take the place of the old output, seen as old
// (where there is one), as far as can be told before one is made: the
// folder takes new names and lets old ones go (it is neither append-only
// nor immutable), and the old output lies on the folder's own mount, not
// bound onto its name from elsewhere. The mount ids are 0 where the kernel
// has none to give, and the devices then tell.
inline bool replaceable(const struct statx &old)
{
    struct statx d{};
    statx(AT_FDCWD, ".", 0, STATX_MNT_ID, &d);
    bool ok = (d.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) == 0;
    if (out.existed)
        ok &= (old.stx_dev_major == d.stx_dev_major) & (old.stx_dev_minor == d.stx_dev_minor) &
              (old.stx_mnt_id == d.stx_mnt_id);
    return ok;
}

// Gives the new file fd the old output's owner and group, where they
// differ, then its mode; true where it then has all of the old file's that
// an in-place write keeps: these, its inode flags and its extended
// attributes.
inline bool passed_on(int fd, int old, const struct statx &seen)
{
    struct stat mine{};
    fstat(fd, &mine);
    const mode_t mode = seen.stx_mode & 07777;
    const bool owner = (mine.st_uid == seen.stx_uid && mine.st_gid == seen.stx_gid) || fchown(fd, seen.stx_uid, seen.stx_gid) == 0;
    const bool moded = (mine.st_mode & 07777) == mode || fchmod(fd, mode) == 0;
    const bool flags = flags_of(fd) == flags_of(old), attributes = same_attributes(fd, old);
    return owner & moded & flags & attributes;
}

inline int open_output(output_name output)
{
    start_afresh(output.text);
    // Past a file-size limit a write then fails with EFBIG, which the
    // program reports, rather than killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Where lstat fails, there is no old output to replace (or the open,
    // or the link, says why not).
    struct stat first;
    struct statx seen{};
    int old = -1;
    if (lstat(out.name, &first) == 0) {
        if (!S_ISREG(first.st_mode) || first.st_nlink > 1)
            return in_place(-1);
        // Refused as an in-place open refuses it: read-only, append-only,
        // immutable; and without emptying it.
        if ((old = ::open(out.name, O_WRONLY | O_NOFOLLOW | own)) == -1 ||
            statx(old, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &seen) != 0)
            return fail(old);
    }
    out.existed = old != -1;
    out.dev = makedev(seen.stx_dev_major, seen.stx_dev_minor);
    out.ino = seen.stx_ino;
    if (!replaceable(seen))
        return in_place(old); // unrun: root
    // No new file beside an old one (no inode left, a folder the user may
    // not write): the old one written in place.
    int fd = new_file();
    if (fd == -1)
        return old != -1 ? in_place(old) : fail();
    if (old != -1 && !passed_on(fd, old, seen)) {
        fail(fd);
        return in_place(old);
    }
    out.old = old;
    out.fd = fd;
    return fd;
}

inline int empty_in_place(int fd)
{
    struct stat s;
    if (fstat(fd, &s) != 0)
        return -1;
    // A device or a FIFO cannot be emptied, and need not be.
    return !S_ISREG(s.st_mode) || ftruncate(fd, 0) == 0 ? 0 : -1;
}

// What the process that makes the old output's last close is given: the
// file, the read end of a pipe whose write end the program holds, and a
// stack of its own.
struct closer {
    int fd = -1, wait = -1;
    bool started = false;
    char byte = 0;
    alignas(64) char stack[8192] = {};
};

inline closer last_close;

// The closing process. It shares the program's memory but not its
// descriptors, and runs only system calls, touching nothing but its own
// stack and last_close: the program runs on meanwhile, to its end. It
// first closes every other descriptor, so that no pipe the caller handed
// down stays open, then waits for the program's own copy of the file to
// be closed, so that its close is the last. It is left out of the
// sanitizers' checks and the coverage counts: both keep their state in the
// program's thread, which goes on meanwhile and ends, writing the counts.
#if defined(__clang__)
#define REPLACE_UNWATCHED __attribute__((disable_sanitizer_instrumentation))
#else
#define REPLACE_UNWATCHED __attribute__((no_profile_instrument_function))
#endif
// ThreadSanitizer takes every clone for a fork, and sets its state up anew in
// the new process, which here is the program's own: a build under it closes
// the file itself.
#if defined(__SANITIZE_THREAD__)
constexpr bool no_closer = true;
#elif defined(__has_feature)
constexpr bool no_closer = __has_feature(thread_sanitizer);
#else
constexpr bool no_closer = false;
#endif
extern "C" REPLACE_UNWATCHED inline int close_last(void *)
{
    closer &c = last_close;
    const auto lo = static_cast<unsigned>(c.fd < c.wait ? c.fd : c.wait), hi = static_cast<unsigned>(c.fd < c.wait ? c.wait : c.fd);
    syscall(SYS_close_range, hi + 1, ~0U, 0);
    if (hi - lo > 1)
        syscall(SYS_close_range, lo + 1, hi - 1, 0);
    if (lo != 0)
        syscall(SYS_close_range, 0, lo - 1, 0);
    syscall(SYS_read, c.wait, &c.byte, 1); // the end of the pipe, once the write end is closed
    syscall(SYS_close, c.fd);
    syscall(SYS_exit, 0);
    return 0;
}

// Closes the old output. Where it has been replaced, its name is gone and
// this close is its last, which frees its blocks: on a file system that
// discards freed blocks, the close waits for the disk, 0.2 ms for a small
// file and 35 ms for 60 MB on ours. Nothing needs to wait for that, so a
// process of its own makes that close, and the program ends meanwhile. As
// it shares the program's memory, it costs less to start than a fork, and
// the program's memory is given back with its own at its end, not at the
// program's. One such process a program, as it has one stack; where none
// can be had, the program closes the file itself.
inline void let_go(int fd)
{
    struct stat s;
    int p[2];
    closer &c = last_close;
    if (no_closer || c.started || fstat(fd, &s) != 0 || s.st_nlink != 0 || s.st_blocks == 0 || pipe(p) != 0) { // untaken 1: second-output; untaken 3: fstat; untaken 7: empty-old
        close(fd);
        return;
    }
    c.fd = fd, c.wait = p[0];
    c.started = clone(close_last, c.stack + sizeof c.stack, CLONE_VM | SIGCHLD, nullptr) != -1;
    close(fd);
    close(p[1]);
    close(p[0]);
}

// What the name holds now: the old output seen at the open (1), nothing
// that can be looked at (0), or something else (-1, errno EEXIST).
inline int holds(const char *name)
{
    struct stat s;
    if (lstat(name, &s) != 0)
        return 0;
    if (S_ISREG(s.st_mode) & (s.st_dev == out.dev) & (s.st_ino == out.ino))
        return 1;
    errno = EEXIST;
    return -1;
}

// Where the step just failed for a reason an in-place write would share
// (a failing disk), fails with it; else writes the new output in place from
// from, or where that is -1 from the new file's name.
inline int settle(int from)
{
    if (errno == EIO)
        return fail(from);
    return rewrite(from != -1 ? from : ::open(out.temp, O_RDONLY | own));
}

// Puts the new file, closed and named, in the place of what the output's
// name holds: only the old output seen at the open is moved. The two swap
// names, and the old one, now under the temporary name, goes: a SIGKILL
// before that leaves it, whole, under that name. A swap, unlike a rename
// over the old file, leaves the new file to be written out in the system's
// own time: on a file system that discards freed blocks at once, the old
// file's discard would otherwise wait behind those writes. The swap also
// tells what it moved: where that was not the old output, it is swapped
// back. Where the file system cannot swap, or the old output has gone, a
// rename.
inline int put_in_place()
{
    int now = holds(out.name);
    if (now == 1) {
        if (renameat2(AT_FDCWD, out.temp, AT_FDCWD, out.name, RENAME_EXCHANGE) == 0) {
            if (holds(out.temp) == 1)
                return finish(0);
            renameat2(AT_FDCWD, out.temp, AT_FDCWD, out.name, RENAME_EXCHANGE);
            now = -1;
        } else if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) {
            return settle(-1);
        }
    }
    if (now == -1 || rename(out.temp, out.name) != 0)
        return settle(-1);
    out.named = 0;
    return finish(0);
}

// Closes the new file once it has a name, and before it takes the old
// one's place: a close that fails, as a network file system's may when it
// cannot write the file out, then leaves the old output as it was.
inline int close_and_put(int fd) { return close(fd) != 0 ? fail() : put_in_place(); }

// Where there was no output, the unnamed file takes its name at once, by a
// link, which fails where something has since taken it; else it is linked
// in under a temporary name and put in place.
inline int commit_unnamed(int fd)
{
    if (out.existed)
        return name_new(fd) != 0 ? settle(fd) : close_and_put(fd);
    if (link_fd(fd, out.name) != 0)
        return settle(fd);
    if (close(fd) == 0)
        return finish(0);
    int e = errno;
    unlink(out.name);
    errno = e;
    return finish(-1);
}

inline int commit_output(const void *p = nullptr, std::size_t n = 0)
{
    int fd = out.fd;
    out.fd = -1;
    if (!write_all(fd, p, n))
        return fail(fd);
    if (out.how == way::in_place)
        return finish(close(fd));
    if (out.how != way::unnamed) // named, or no output open: the close says so
        return close_and_put(fd);
    // The unnamed file has a name only from here to the end, a moment: the
    // signals wait till then, where each would otherwise need a handler to
    // remove the name, and one that came meanwhile ends the program once
    // the new output is in place (or the old one kept).
    sigset_t was = hold_signals();
    int r = commit_unnamed(fd);
    let_signals_go(was);
    return r;
}

// Writes what it can of n bytes at p to the output; 0 with errno set where
// it writes nothing.
inline std::size_t write_some(int fd, const void *p, std::size_t n)
{
    ssize_t wrote;
    while ((wrote = write(fd, p, n)) == -1 && errno == EINTR) {
    }
    return wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
}

} // namespace replace
