// A table-driven harness that runs a kit program in a fresh scratch directory
// and compares what it leaves behind with what a case expects.
#pragma once

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// A file's bytes, shared by every copy: a table's rows are copied into
// its cases and again into each test's parameters. Every test process
// builds the whole table to find its own row, so large rows are made by
// later(), at their first read: built eagerly, their megabytes took a
// quarter of a second of each process, and seconds under emulation.
class Bytes {
    struct made {
        std::function<std::string()> make;
        std::once_flag once;
        std::string bytes;
    };
    std::shared_ptr<made> made_;

public:
    Bytes(std::string s = {}) : made_(std::make_shared<made>())
    {
        made_->bytes = std::move(s);
    }
    Bytes(const char *s) : Bytes(std::string(s)) {}
    // The bytes make gives, made at their first read.
    static Bytes later(std::function<std::string()> make)
    {
        Bytes b;
        b.made_->make = std::move(make);
        return b;
    }
    const std::string &str() const
    {
        if (made_->make)
            std::call_once(made_->once, [m = made_.get()] { m->bytes = m->make(); });
        return made_->bytes;
    }
    operator const std::string &() const { return str(); }
    std::size_t size() const { return str().size(); }
};

// The inode flags a test gives a file or a folder, as chattr names them:
// +s, +u, +i, +a, +d.
namespace inode {
constexpr int secure_deletion = 0x1, undeletable = 0x2, immutable = 0x10, append_only = 0x20, no_dump = 0x40;
}

// One name in a scratch directory.
struct Entry {
    enum Kind { file, dir, link, hard_link, none, row } kind;
    std::string name;
    Bytes text; // a file's bytes, or a link's target
    int mode = -1;    // permission bits to set, or, wanted, to find; if not -1
    // A file's size, where it is larger than its text: the rest is a hole,
    // read as zeros, which takes no room on the disk. 0: the text's size.
    std::uintmax_t size = 0;
    // The owner and group to give a given file, where the tests run as root
    // (elsewhere a case with one is skipped), or -1.
    int uid = -1, gid = -1;
    // Inode flags (FS_APPEND_FL and the like, as chattr sets them) to give a
    // given file, or that a wanted one must have. Linux only; a case with
    // one is skipped where the scratch folder's file system has none, and,
    // for append-only and immutable, where the tests do not run as root.
    int flags = 0;
    // Extended attributes, names and values (an ACL is one), to give a
    // given file, or that a wanted one must have, exactly these values.
    std::vector<std::pair<std::string, std::string>> xattrs = {};
    // A given file's hidden attribute, that a wanted one must keep. Windows
    // only: elsewhere a case with one is skipped.
    bool hidden = false;
};

inline Entry file(std::string name, Bytes text) { return {Entry::file, std::move(name), std::move(text)}; }
inline Entry dir(std::string name) { return {Entry::dir, std::move(name), {}}; }
inline Entry link(std::string name, std::string target) { return {Entry::link, std::move(name), std::move(target)}; }
// A second name for a file given before it.
inline Entry hard_link(std::string name, std::string target)
{
    return {Entry::hard_link, std::move(name), std::move(target)};
}
inline Entry none(std::string name) { return {Entry::none, std::move(name), {}}; }
// Wanted: a file that holds a row the generator may write, whatever row.
inline Entry row(std::string name) { return {Entry::row, std::move(name), {}}; }
inline Entry with_mode(Entry e, int mode)
{
    e.mode = mode;
    return e;
}
inline Entry with_size(Entry e, std::uintmax_t size)
{
    e.size = size;
    return e;
}
inline Entry with_owner(Entry e, int uid, int gid)
{
    e.uid = uid;
    e.gid = gid;
    return e;
}
inline Entry with_flags(Entry e, int flags)
{
    e.flags = flags;
    return e;
}
inline Entry hidden(Entry e)
{
    e.hidden = true;
    return e;
}
inline Entry with_xattr(Entry e, std::string name, std::string value)
{
    e.xattrs.emplace_back(std::move(name), std::move(value));
    return e;
}
// The ACL that setfacl -m u:nobody:PERMS gives a file of mode 0644 (perms
// 6 for rw-, 4 for r--), as the extended attribute that holds it: the mask
// rw-, so that the mode's group bits become rw-. Given a folder as
// system.posix_acl_default, it is the one a new file there gets.
std::string acl_nobody(int perms);

// A signal sent to the program at a chosen moment, on Linux: elsewhere a
// case with one is skipped. At a system call the program is stopped as it
// makes the call (by ptrace) and the signal sent: SIGKILL ends it before the
// call, any other signal comes once the call is done. Where the program
// cannot be traced (under an emulator, say), the case is skipped.
//
// Where error is not 0, no signal is sent: the call at that moment fails
// with that errno instead, and the program goes on untraced. A close is
// made all the same and then reports the failure, as a network file system
// reports a write it could not finish; any other call is not made.
//
// Where lay is not empty, neither: at that moment the entries of lay take
// the place of what their names hold, and the program goes on untraced.
struct Stop {
    enum Moment {
        never,
        after_ms,  // n milliseconds after the start
        at_write,  // the first write once n bytes have gone to files other than the standard streams
        at_link,   // linkat, which names an unnamed file
        at_rename, // rename, which puts the new file in the old one's place
        at_close,  // the close of the file written last, other than the standard streams
        // Of the file the program opened last by a name of its folder (not
        // one from /, as the loader's are), such as its input, or its new
        // unnamed file, which it opens by ".":
        at_read, // the first read
        at_stat, // the first fstat
    } at = never;
    int signal = 0;
    long n = 0;
    int error = 0;
    std::vector<Entry> lay = {};
};

// A system call that the system refuses every time the program makes it,
// with this errno, as an older kernel, another file system or a failing
// disk refuses it: a seccomp filter. Linux on x86 only: elsewhere a case
// with one is skipped.
struct Refusal {
    enum Call {
        open_unnamed, // opening an unnamed file (O_TMPFILE)
        create_new,   // creating a file that must not exist yet (O_CREAT | O_EXCL)
        link_by_fd,   // linkat of a descriptor (AT_EMPTY_PATH)
        link,         // every linkat
        swap,         // renameat2 of two names that swap (RENAME_EXCHANGE)
        renameat2,    // every renameat2
        rename,       // every rename, renameat and renameat2
        chown,        // fchown
        chmod,        // fchmod
        truncate,     // ftruncate
        start,        // clone, which starts a process (threads start by clone3)
        pipe,         // pipe and pipe2
    } call;
    int error;
};

// A signal's name, for the names of cases.
inline std::string signal_name(int sig)
{
    switch (sig) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#ifndef _WIN32
    case SIGHUP:
        return "SIGHUP";
    case SIGKILL:
        return "SIGKILL";
    case SIGPIPE:
        return "SIGPIPE";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGUSR1:
        return "SIGUSR1";
    case SIGUSR2:
        return "SIGUSR2";
    case SIGALRM:
        return "SIGALRM";
    case SIGXCPU:
        return "SIGXCPU";
    case SIGVTALRM:
        return "SIGVTALRM";
    case SIGPROF:
        return "SIGPROF";
    case SIGABRT:
        return "SIGABRT";
#endif
    default:
        return "signal " + std::to_string(sig);
    }
}

// How a program is run: its arguments, its limits, and what the system does
// to it.
struct How {
    // Run as an ordinary user (nobody, when the tests run as root).
    bool unprivileged = false;
    // The most address space the program may take, in MiB, or 0. Where no
    // limit can be set (on Windows, and in the sanitizer build, whose shadow
    // memory needs terabytes of it), a case that should succeed runs without
    // one, and a case that should fail is skipped.
    long memory_mib = 0;
    // The largest file the program may write, in bytes, or -1. The program
    // starts with SIGXFSZ ignored, so that a write past the limit fails with
    // EFBIG, unless xfsz_default leaves it at its default action, which
    // kills. Not on Windows, where a case with a limit is skipped.
    long file_bytes = -1;
    // A standard descriptor (0, 1 or 2) the program starts with closed, or
    // -1. Not on Windows, where such a case is skipped.
    int closed = -1;
    // Interrupts the program after this many milliseconds, or never: with
    // SIGINT, as Ctrl-C does, or on Windows by ending it.
    long interrupt_ms = 0;
    bool xfsz_default = false;
    Stop stop = {};
    // The program's arguments; none, as a program of the kit is meant to be
    // run, by default. Passed as they are: on Windows, an argument with a
    // space would reach the program as two.
    std::vector<std::string> args = {};
    // Standard output on a full disk (/dev/full). Not on Windows, where such
    // a case is skipped.
    bool out_full = false;
    // The system calls the system refuses (without_unnamed_files adds the
    // file system that has no unnamed files: opening one fails with
    // EOPNOTSUPP).
    std::vector<Refusal> refused = {};
    // The program's folder is on a file system mounted read-only: a mount
    // namespace of its own, as for no_dev, where it is bound read-only onto
    // itself. Only on Linux, where the system gives the program one;
    // elsewhere such a case is skipped.
    bool read_only = false;
    // The program sees an empty /dev, as in a bare chroot: no /dev/null to
    // open. Only on Linux, where the system gives the program a mount
    // namespace of its own; elsewhere such a case is skipped.
    bool no_dev = false;
    // A signal the program starts with ignored, as nohup leaves SIGHUP, or
    // 0. Not on Windows, where such a case is skipped.
    int ignored = 0;
    // The program sees an empty /proc, as where it is hidden from it: a
    // mount namespace of its own, as for no_dev.
    bool no_proc = false;
    // Standard error on a terminal of the program's own (a pseudo-terminal),
    // whose bytes are what the program wrote there. Not on Windows, where
    // such a case is skipped.
    bool terminal = false;
};

// A row of a table; rows past the first five fields name theirs.
struct Case {
    std::string name = {};
    std::vector<Entry> given = {}; // the directory before the run
    std::vector<Entry> want = {};  // files that must then hold exactly this text, or be absent, or folders
    int status = 0;
    std::string err = {};          // a regular expression for the whole of standard error
    std::string out = {};          // and one for the whole of standard output
    // Run as an ordinary user, so that permission bits count: -1, or the
    // permission bits of the directory.
    int unprivileged_in = -1;
    // Inode flags of the program's folder (FS_APPEND_FL, say), as for
    // Entry::flags.
    int folder_flags = 0;
    // The name of a given file that is bound onto its name, as a mount,
    // from a file elsewhere of the same text: a mount namespace of the
    // test's own, where the tests run as root (elsewhere such a case is
    // skipped). Linux only.
    std::string bound = {};
    // The folder is a file system with no inode left (a tmpfs of as many
    // inodes as the given entries take), in a mount namespace of the
    // test's own, as for bound.
    bool no_inode_left = false;
    // A given file that another process holds open while the program runs,
    // letting others read and write it but not move it. Windows only, where
    // that keeps it from being moved: elsewhere such a case is skipped.
    std::string held_open = {};
    How how = {}; // its unprivileged is set from unprivileged_in
};

inline Case with_closed(Case c, int fd)
{
    c.how.closed = fd;
    return c;
}
inline Case with_file_limit(Case c, long bytes)
{
    c.how.file_bytes = bytes;
    return c;
}
inline Case with_stop(Case c, Stop stop)
{
    c.how.stop = stop;
    return c;
}
// The case where the new output cannot be an unnamed file, and so has a
// name from the start.
inline Case without_unnamed_files(Case c)
{
    c.name += ", no unnamed files";
    c.how.refused.push_back({Refusal::open_unnamed, EOPNOTSUPP});
    return c;
}
inline Case with_refusal(Case c, Refusal::Call call, int error)
{
    c.how.refused.push_back({call, error});
    return c;
}

// Whether a case is of the group faults: the system fails the program, or
// may: a full disk, a limit on memory or on file size, a closed standard
// stream, permission bits, another owner, a signal, a refused system call,
// a read-only file system, no /dev. A table's
// faults are instantiated as Faults/..., which the build puts in the group.
bool fault(const Case &c);
// The cases of a table that are faults, or those that are not.
std::vector<Case> faults_of(const std::vector<Case> &table, bool faults);

// The rows every program's table has for its command line: --help and
// --version, which touch none of the files given, and arguments it does not
// know. The help text must name the files, in this order.
std::vector<Case> argument_cases(const std::string &program, const std::vector<Entry> &given,
                                 const std::vector<std::string> &files);

// The messages the README's table of errors, or the program's manual page
// (where is "README.md" or "man"), gives for the program: each as it is
// printed, without its line end, a part that varies as <reason> or
// <argument>.
std::vector<std::string> documented(const std::string &program, const std::string &where);

// Checks that the README and the manual page give the same messages for the
// program, and that every one of them is what a row of its table sees, but
// those of unseen, which no row can make, each with the reason; and that no
// message of unseen is seen after all.
struct Unseen {
    std::string message, why;
};
void check_messages(const std::string &program, const std::vector<Case> &table, const std::vector<Unseen> &unseen);

// Checks that the version the program's manual page gives, and every one the
// README and the changelog give, is the kit's, which --version says.
void check_version_words(const std::string &program);

// Why a program's address space cannot be limited here, or "" where it can:
// not on Windows, nor in the sanitizer build, whose shadow memory needs
// terabytes of it, nor under an emulator, which takes an address space of its
// own before the program's first instruction.
std::string no_memory_limit();
inline bool can_limit_memory() { return no_memory_limit().empty(); }

// Whether the programs run under an emulator (qemu-user, for a build for
// another CPU); the tests themselves run under it too.
bool emulated();

// Whether the programs run through the target's own loader (i386's, on an
// x86-64 CPU), which a program then sees as its own executable.
bool through_loader();

// Replaces the calling process with the program at argv[0], with those
// arguments up to a null pointer, through the emulator or the target's
// loader where the build has one; returns only where that fails.
void exec_program(char *const *argv);

// Whether the programs are built with the sanitizers, or with the coverage
// build's counts: either way they read slowly.
bool sanitized();

// Names a case in test listings rather than dumping its bytes.
inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Runs the program at path prog in dir with an empty standard input, with the
// arguments and under the limits of how; returns its exit status and what it
// wrote to standard output and standard error.
struct Result {
    int status;
    std::string out, err;
};
Result run(const std::string &prog, const std::filesystem::path &dir, const How &how = {});

// Starts n runs of the program at path prog in dir at once, each with no
// arguments, standard input and output on the null device and standard
// error on a file of the box of its own (stderr-0, stderr-1, ...); returns
// their exit statuses once all have ended.
std::vector<int> run_at_once(const std::string &prog, const std::filesystem::path &dir, int n);

// Thrown by run where a case needs what the system refuses: a trace of the
// program, a filter on its system calls, or a mount namespace of its own.
struct unsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes a file with exactly these bytes.
void spill_file(const std::filesystem::path &p, const std::string &text);

// Makes a fresh scratch directory.
std::filesystem::path scratch();

// A fresh scratch directory, box, with a folder in it, dir, for a program to
// run in; removed at the end of the test, or kept and named where it failed.
struct Scratch {
    std::filesystem::path box = scratch(), dir = box / "work";
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// A file's bytes; and its text as a text-mode reader sees it, which on
// Windows reads a carriage return and line feed as one line end.
std::string slurp(const std::filesystem::path &p);
std::string text_of(const std::filesystem::path &p);

// Lays out c.given in a scratch directory, runs prog there and checks the
// exit status, standard error and output, the files of c.want, that every
// other given file is unchanged and that nothing else appeared; and that
// standard error, where the program writes to it, is one line that the
// README's table of errors gives.
void check(const std::string &prog, const Case &c);

// A readable account of where two texts first differ, for failure messages.
std::string difference(const std::string &want, const std::string &got);

// text as a regular expression that matches it alone; and a documented
// message as one, each part that varies (<reason>) one or more characters.
std::string literal(const std::string &text);
std::string pattern_of(const std::string &message);

// A test name made of the letters and digits of a case name.
std::string test_name(const std::string &case_name);

} // namespace kit
