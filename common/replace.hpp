// Replaces a program's output file whole, or not at all: the output is
// written to a new file in the output's folder, which takes the old file's
// place only once it is whole. Whatever ends the program before that (a
// failure and its exit, a signal that ends it, a write past the file-size
// limit) leaves the old file as it was and no new file behind. Each program
// has one output:
//
//   int fd = replace::open_output("dovak.out"); // -1: "cannot open", errno
//   replace::write_all(fd, p, n);               // false: "cannot write", errno
//   replace::commit_output(p, n);               // -1: "cannot write", errno
//
// commit_output writes its n bytes at p, if any, before the output takes
// its place, so a program that writes its output once calls it alone.
//
// An output is replaced only where that keeps all that writing it in place
// keeps, and can be finished; otherwise it is written in place, as a plain
// open would write it, decided as it is opened: a symbolic link, a device,
// a FIFO, a file of more than one name, a file in a folder the user may not
// write or one that takes no new names (append-only, immutable), a file
// mounted apart from its folder, one with inode flags, extended attributes
// or an ACL the new file would not have, one whose owner or mode the new
// file cannot be given, and one beside which no new file can be made (no
// inode left, say). An output written in place is emptied as the first
// write reaches it, so that a program may open it long before it has
// anything to put there. Where a step of the replacement fails at the end
// for a reason writing in place would not have, or the output's name then
// holds something other than the file seen at the open, the new output is
// written in place, from the new file, so that no run's work is lost.
//
// A program that catches SIGINT or SIGTERM for a while (to stop a long
// computation) may do so with signal() or sigaction(), and put back the
// handler it replaced when it is done: the handlers here are plain ones.
//
// The temporary name of a new file is the output's name followed by
// .PID-N.tmp. The platform's half is in replace_posix.hpp or
// replace_windows.hpp.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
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

// Every file opened here: in binary, and not inherited by a program the
// program starts.
#ifdef _WIN32
constexpr int own = _O_BINARY | _O_NOINHERIT;
#else
constexpr int own = O_CLOEXEC;
#endif

enum class way { none, in_place, unnamed, named };

// The output of this process. The signal handlers read temp and named, so
// temp is filled in before named is set.
struct output {
    const char *name = nullptr;
    int fd = -1;
    int old = -1; // the old output, held open while it is replaced, that its number stays its own
    way how = way::none;
    bool existed = false;                  // there was an output to replace
    bool emptied = false;                  // an output written in place has been emptied
    char temp[1024] = {};                  // the new file's name, while it has one
    volatile std::sig_atomic_t named = 0;  // temp names a file to remove if the program ends now
    bool exit_hook = false;                // remove_temp runs at exit
#ifndef _WIN32
    dev_t dev = 0; // the old output's file, as seen at the open
    ino_t ino = 0;
#endif
};

inline output out;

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

// Of the platform's half, used here before it is defined there: emptying
// the output written in place, where it is a file.
inline void remove_temp();
inline std::size_t write_some(int fd, const void *p, std::size_t n);
inline int empty_in_place(int fd);
inline void let_go(int fd);

// A name beside the output for the new file: NAME.PID-N.tmp.
inline void temp_name(long pid, int n) { std::snprintf(out.temp, sizeof out.temp, "%s.%ld-%d.tmp", out.name, pid, n); }

extern "C" inline void replace_at_exit() { remove_temp(); }

// Forgets an output that a failure left open (a fuzzing driver runs one
// program input after input, and closes what each left open itself), and
// starts on the output of this name.
inline void start_afresh(const char *name)
{
    remove_temp();
    out.name = name;
    out.fd = out.old = -1;
    out.how = way::none;
    out.existed = out.emptied = false;
    if (!out.exit_hook)
        out.exit_hook = std::atexit(replace_at_exit) == 0;
}

// The one way an open that fails, and a commit, end: fd closed where it is
// open, the old output let go, the new file removed where it still has a
// name (once it has taken the old one's place, that is the old file), errno
// kept, and r the result.
inline int finish(int r, int fd = -1)
{
    int e = errno;
    if (fd != -1)
        close(fd);
    remove_temp();
    if (out.old != -1)
        let_go(out.old), out.old = -1;
    out.how = way::none;
    errno = e;
    return r;
}

inline int fail(int fd = -1) { return finish(-1, fd); }

// The output to be written in place: fd, open on it already, or -1 to open
// it as a plain open would, but for the emptying, which waits for the first
// write.
inline int in_place(int fd)
{
    out.how = way::in_place;
    out.fd = fd != -1 ? fd : ::open(out.name, O_WRONLY | O_CREAT | own, 0666);
    return out.fd;
}

// Writes all n bytes at p to the output; false with errno set where it
// cannot. After a short write errno need not say why, so the rest is tried
// again until a write makes no progress: that one sets errno to the true
// reason. An output written in place is emptied first.
inline bool write_all(int fd, const void *p, std::size_t n)
{
    if (out.how == way::in_place && !out.emptied) {
        out.emptied = true;
        if (empty_in_place(fd) != 0)
            return false;
    }
    const char *at = static_cast<const char *>(p);
    for (std::size_t wrote; n != 0; at += wrote, n -= wrote)
        if ((wrote = write_some(fd, at, n)) == 0)
            return false;
    return true;
}

// Where the replacement cannot be finished: writes the new output, read
// from the descriptor from, to what the output's name holds now, as an
// in-place write would; closes from, and removes the new file.
inline int rewrite(int from)
{
    out.how = way::none;
    int fd = ::open(out.name, O_WRONLY | O_CREAT | O_TRUNC | own, 0666);
    char buf[1 << 16];
    long got = fd == -1 ? -1 : lseek(from, 0, SEEK_SET);
    while (got >= 0 && (got = read(from, buf, sizeof buf)) > 0 && write_all(fd, buf, static_cast<std::size_t>(got))) {
    }
    if (fd != -1 && close(fd) != 0)
        got = -1;
    return finish(got == 0 ? 0 : -1, from);
}

} // namespace replace

#ifdef _WIN32
#include "replace_windows.hpp"
#else
#include "replace_posix.hpp"
#endif
