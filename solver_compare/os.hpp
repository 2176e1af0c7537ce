// What dovak_compare needs of the system: starting a program in a folder
// and waiting for it with a time limit, its own folder, a scratch folder,
// Ctrl-C, and whether standard error is a terminal. One interface, a file
// for each system: os_unix.cpp and os_win.cpp, built without exceptions, so
// that none of these throws: running out of memory in one ends the program.
#pragma once

#include <string>
#include <vector>

namespace os {

// A program started by start(), until wait() has seen it end.
struct child {
#ifdef _WIN32
    void *process = nullptr, *job = nullptr;
#else
    long pid = -1;
#endif
};

// How a program ended: its exit status, the signal that killed it (on
// Windows, the exception that ended it, such as 0xC0000005), or killed by
// wait() once past its time, or once an interrupt came.
struct ending {
    enum { exited, signalled, timed_out, interrupted } how = exited;
    unsigned long code = 0;
    bool well() const { return how == exited && code == 0; }
};

// The program to start for name, as a shell finds it: name itself where it
// holds a folder (made absolute, so that it is found from any folder),
// otherwise the first on PATH that may be run. False with errno set where
// there is none, or it may not be run.
bool find_program(const std::string &name, std::string &path) noexcept;

// Starts the program at path, with args (args[0] the name it was given)
// in the folder dir, its standard input and output on the null device and
// its standard error on the new file err. It runs apart from this program's
// Ctrl-C, which is this program's to act on, and what it starts goes with
// it when it is killed, where the system allows. False with errno set
// where it cannot be started.
bool start(child &c, const std::string &path, const std::vector<std::string> &args, const std::string &dir,
           const std::string &err) noexcept;

// Waits for c to end, for at most limit_ms milliseconds where that is not
// negative: past it, c is killed with what it started. An interrupt kills
// it too.
ending wait(child &c, long limit_ms) noexcept;

// Kills c, with what it started, and waits for it to end.
void stop(child &c) noexcept;

// The folder that holds this program's own executable, or "" where the
// system does not say (a program then found there is looked for from /).
std::string own_folder() noexcept;

// The kit's programs as this system names their files.
extern const char *const exe_suffix;

// Makes a new folder of this program's own in the system's folder for
// temporary files, its name starting with name; false with errno set where
// it cannot.
bool make_scratch(const char *name, std::string &path) noexcept;

// Makes a folder, which must be new; false with errno set where it cannot.
bool make_folder(const std::string &path) noexcept;

// Removes a folder and all it holds, as far as it can.
void remove_tree(const std::string &path) noexcept;

// From now on Ctrl-C, and on Unix SIGTERM and SIGHUP, are noted rather
// than ending the program: interrupted() gives the one that came, or 0,
// and die_of ends the program as it would have.
void catch_interrupts() noexcept;
int interrupted() noexcept;
[[noreturn]] void die_of(int sig) noexcept;

// The text of the signal or exception that ended a program, such as
// "signal 11 (Segmentation fault)" or "exception 0xC0000005".
std::string ending_text(unsigned long code) noexcept;

} // namespace os
