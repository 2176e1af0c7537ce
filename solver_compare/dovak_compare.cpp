// dovak_compare: writes the generator's row of seed after seed as dovak3.in,
// solves each with the kit's own dovak222 and with another command, and
// stops at the first whose dovak.out differ, keeping what shows it.

// Files past 2 GiB, and a 64-bit time_t for the seeds, on 32-bit systems
// too. No effect where both are 64-bit already.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "kit.hpp"
#include "os.hpp"
#include "random_row.hpp"
#include "status_line.hpp"
#include "streams.hpp"

static_assert(sizeof(std::time_t) >= 8, "dovak_compare needs a 64-bit time_t");

namespace {

// ---- state

std::int64_t runs = 1000;          // rows to compare
std::time_t first_seed;            // the first row's seed; the clock by default
const char *keep = nullptr;        // where a difference is kept, or null for dovak-compare-SEED
long limit_ms = 10000;             // the command's time for one row
std::vector<std::string> command;  // the command and its arguments
std::string command_path;          // the program the command starts, as found
std::vector<std::string> solver;   // the kit's dovak222, beside this program, as its own argument list
std::string kit_dir, command_dir;  // the scratch folders dovak222 and the command run in, or ""
std::string kit_row, kit_out, kit_err, command_row, command_out, command_err; // their files
std::string row, expected, output; // this run's row, and the two dovak.out

// ---- ending

// The progress line on a terminal: runs done and rows a second, rewritten
// at most four times a second, and erased at every end.
struct progress : kit::status_line {
    void update(std::int64_t done)
    {
        const double spent = due();
        if (spent < 0)
            return;
        char line[120];
        show(line, std::snprintf(line, sizeof line, "dovak_compare: %lld of %lld runs alike, %.0f rows a second",
                                 static_cast<long long>(done), static_cast<long long>(runs), done / spent));
    }
} shown;

void remove_scratch()
{
    for (std::string *dir : {&kit_dir, &command_dir}) {
        if (!dir->empty())
            os::remove_tree(*dir);
        dir->clear();
    }
}

// Every end but success says why on one line, and leaves no scratch
// folder: what failed, on the file named, and why.
[[noreturn]] void die(const char *what, const char *file, const char *why)
{
    shown.erase();
    remove_scratch();
    std::fprintf(stderr, "dovak_compare: %s%s: %s\n", what, file, why);
    std::exit(1);
}

// A bad command line: exit status 2, as the kit's programs give.
[[noreturn]] void bad(const char *option, const char *why)
{
    if (option != nullptr)
        std::fprintf(stderr, "dovak_compare: bad %s: %s (try 'dovak_compare --help')\n", option, why);
    else
        std::fprintf(stderr, "dovak_compare: %s (try 'dovak_compare --help')\n", why);
    std::exit(2);
}

// Ctrl-C, SIGTERM or SIGHUP: the run under way, if any, is abandoned, its
// programs killed.
void stop_if_asked()
{
    if (int sig = os::interrupted(); sig != 0) { // untaken 0: interrupted
        shown.erase();    // unrun: interrupted
        remove_scratch(); // unrun: interrupted
        os::die_of(sig);  // unrun: interrupted
    }
}

// ---- the command line

// What --help shows.
constexpr char usage[] =
    "Usage: dovak_compare [--help | --version]\n"
    "       dovak_compare [--runs N] [--seed S] [--keep DIR] [--timeout SECONDS] COMMAND [ARG...]\n"
    "For N runs (1000), with the seeds S, S+1, ... (S the clock): writes the row\n"
    "that dovak_helper --seed writes as dovak3.in, solves it with the dovak222\n"
    "beside this program and with COMMAND ARG..., each in a folder of its own,\n"
    "and compares the two dovak.out. The first difference, or a COMMAND that\n"
    "fails, writes nothing or runs past SECONDS (10), stops it, with exit status\n"
    "1: the seed, dovak3.in, both outputs and COMMAND's standard error are kept\n"
    "in DIR (dovak-compare-SEED). Its manual page,\n" KIT_MANUAL("dovak_compare") ", says more.\n";

// A number of seconds above 0 and at most a million, in decimal with or
// without a fraction; -1 where it is not one.
long milliseconds_of(const char *s)
{
    const std::size_t len = std::strlen(s), digits = std::strspn(s, "0123456789");
    const std::size_t point = digits < len && s[digits] == '.' ? 1 : 0;
    const std::size_t fraction = std::strspn(s + digits + point, "0123456789");
    if (digits + point + fraction != len || digits + fraction == 0)
        return -1;
    const double seconds = std::strtod(s, nullptr);
    if (!(seconds > 0) || seconds > 1e6)
        return -1;
    return std::max(1L, static_cast<long>(seconds * 1000 + 0.5));
}

// --help and --version, and an option it does not know, are answered as
// every program of the kit answers them.
[[noreturn]] void answer(char *program, char *argument)
{
    char *asked[] = {program, argument, nullptr};
    kit::take_arguments(2, asked, "dovak_compare", usage); // untaken 0: answered
    std::exit(2); // unrun: answered
}

void take_arguments(int argc, char **argv)
{
    bool seeded = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0) {
            ++i;
            break;
        }
        const bool known = std::strcmp(a, "--runs") == 0 || std::strcmp(a, "--seed") == 0 ||
                           std::strcmp(a, "--keep") == 0 || std::strcmp(a, "--timeout") == 0;
        if (!known)
            answer(argv[0], argv[i]);
        if (i + 1 == argc)
            bad(a, a[2] == 'k' ? "no folder after it" : "no number after it");
        const char *value = argv[++i];
        if (a[2] == 'r') {
            const char *end = value + std::strlen(value);
            auto [at, error] = std::from_chars(value, end, runs);
            if (error != std::errc{} || at != end || runs < 1)
                bad(a, "not a whole number above 0");
        } else if (a[2] == 's') {
            if (const char *why = random_row::read_seed(value, first_seed))
                bad(a, why);
            seeded = true;
        } else if (a[2] == 'k') {
            if (*value == '\0')
                bad(a, "no folder after it");
            keep = value;
        } else if ((limit_ms = milliseconds_of(value)) == -1) {
            bad(a, "not a number of seconds above 0 and at most 1000000");
        }
    }
    if (i == argc)
        bad(nullptr, "no command to compare with dovak222");
    command.assign(argv + i, argv + argc);
    if (!seeded)
        first_seed = std::time(nullptr);
    // The last seed must be one the clock can read, as dovak_helper's are.
    if (first_seed > 0 && runs - 1 > std::numeric_limits<std::time_t>::max() - first_seed)
        bad("--runs", "the last seed would be past the clock's range");
}

// ---- files

// A file of the folder dir, and a line of text; running out of memory here
// ends the program.
std::string in(const std::string &dir, const char *name) noexcept { return dir + "/" + name; }
std::string line(const char *text) noexcept { return std::string(text) + kit::eol; }

// Writes a file whole; false, with errno set, where it cannot.
bool save(const std::string &path, const std::string &text) noexcept
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written; // untaken 1: closed
}

// A file's bytes; false, with errno set, where it cannot be read. Neither
// this nor save throws: running out of memory here ends the program.
bool take(const std::string &path, std::string &text) noexcept
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    text.clear();
    char buf[1 << 16];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) != 0;)
        text.append(buf, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed;
}

// A scratch folder for each solver, and the two programs. dovak222's
// folder also holds the two standard errors, out of the command's way.
void set_up()
{
    solver.push_back(os::own_folder() + "/dovak222" + os::exe_suffix);
    if (!os::find_program(solver[0], solver[0]))
        die("cannot run ", solver[0].c_str(), std::strerror(errno));
    if (!os::find_program(command[0], command_path))
        die("cannot run ", command[0].c_str(), std::strerror(errno));
    const std::pair<const char *, std::string *> folders[] = {{"dovak-compare-kit", &kit_dir},
                                                               {"dovak-compare-command", &command_dir}};
    for (const auto &[name, dir] : folders)
        if (!os::make_scratch(name, *dir))
            die("cannot make a scratch folder", "", std::strerror(errno));
    kit_row = in(kit_dir, "dovak3.in");
    kit_out = in(kit_dir, "dovak.out");
    kit_err = in(kit_dir, "dovak222.err");
    command_row = in(command_dir, "dovak3.in");
    command_out = in(command_dir, "dovak.out");
    command_err = in(kit_dir, "command.err");
}

// ---- one run

// Keeps what shows a difference in dir: its seed, the row, both outputs
// (the command's where it wrote one) and the command's standard error; 0,
// or the errno of what failed. dir must be new.
int kept_in(const std::string &dir, const char *seed)
{
    if (!os::make_folder(dir))
        return errno;
    const std::pair<const std::string *, const char *> files[] = {
        {&kit_row, "dovak3.in"}, {&kit_out, "dovak222.out"}, {&command_out, "command.out"}, {&command_err, "command.err"}};
    for (const auto &[from, to] : files) {
        if (!take(*from, output))
            continue; // the command's output, where it wrote none
        if (!save(in(dir, to), output)) // untaken 0: kept
            return errno;               // unrun: kept
    }
    return save(in(dir, "seed"), line(seed)) ? 0 : errno; // untaken 1: kept
}

// Keeps what shows a difference, says what it is, and ends the program.
[[noreturn]] void differ(std::time_t seed, const char *what)
{
    shown.erase();
    char s[32];
    std::snprintf(s, sizeof s, "%lld", static_cast<long long>(seed));
    char named[48];
    std::snprintf(named, sizeof named, "dovak-compare-%s", s);
    const std::string dir = keep != nullptr ? keep : named;
    const int e = kept_in(dir, s);
    remove_scratch();
    if (e != 0)
        std::fprintf(stderr, "dovak_compare: seed %s: %s; cannot keep it in %s: %s\n", s, what, dir.c_str(),
                     std::strerror(e));
    else
        std::fprintf(stderr, "dovak_compare: seed %s: %s; kept in %s\n", s, what, dir.c_str());
    std::exit(1);
}

// What a run that ended badly says, on seed's row.
[[noreturn]] void ended(std::time_t seed, const os::ending &theirs)
{
    char what[160];
    if (theirs.how == os::ending::timed_out)
        std::snprintf(what, sizeof what, "the command ran past the timeout of %g s", static_cast<double>(limit_ms) / 1000);
    else if (theirs.how == os::ending::signalled)
        std::snprintf(what, sizeof what, "the command was killed by %s", os::ending_text(theirs.code).c_str());
    else
        std::snprintf(what, sizeof what, "the command exited with status %lu", theirs.code);
    differ(seed, what);
}

// The kit's own solver failed: no difference, and nothing kept. Its own
// message says why; it ends with a status other than 0 only after one, so
// where there is none a signal, or on Windows an exception, ended it.
[[noreturn]] void solver_failed(std::time_t seed, const os::ending &ours)
{
    std::string said;
    take(kit_err, said);
    said = said.substr(0, said.find('\n'));
    if (said.empty())                      // untaken 0: silent
        said = os::ending_text(ours.code); // unrun: silent
    char what[80];
    std::snprintf(what, sizeof what, "dovak222 failed on seed %lld", static_cast<long long>(seed));
    die(what, "", said.c_str());
}

// Solves the row of one seed with both, and compares; returns only where
// the two are alike.
void compare(std::time_t seed)
{
    random_row::seed(seed);
    random_row::make(row);
    // dovak222 replaces its output, but makes a new one faster: its last
    // one goes, where it can. The command's must go.
    std::remove(kit_out.c_str());
    if (std::remove(command_out.c_str()) != 0 && errno != ENOENT) // untaken 2, 4: removed
        die("cannot remove ", command_out.c_str(), std::strerror(errno)); // unrun: removed
    if (!save(kit_row, row))
        die("cannot write ", kit_row.c_str(), std::strerror(errno));
    if (!save(command_row, row))
        die("cannot write ", command_row.c_str(), std::strerror(errno));

    // The two run side by side: the command's time is then most of a run's.
    os::child kit, other;
    if (!os::start(kit, solver[0], solver, kit_dir, kit_err)) // untaken 0: started
        die("cannot run ", solver[0].c_str(), std::strerror(errno)); // unrun: started
    if (!os::start(other, command_path, command, command_dir, command_err)) {
        const int why = errno;
        os::stop(kit);
        die("cannot run ", command[0].c_str(), std::strerror(why));
    }
    const os::ending theirs = os::wait(other, limit_ms);
    const os::ending ours = os::wait(kit, -1);
    stop_if_asked();

    if (!ours.well())
        solver_failed(seed, ours);
    if (!theirs.well())
        ended(seed, theirs);
    if (!take(command_out, output)) {
        char what[160];
        std::snprintf(what, sizeof what, errno == ENOENT ? "the command wrote no dovak.out" : "cannot read the command's dovak.out: %s",
                      std::strerror(errno));
        differ(seed, what);
    }
    if (!take(kit_out, expected)) // untaken 0: solved
        die("cannot read dovak222's dovak.out", "", std::strerror(errno)); // unrun: solved
    if (output != expected) {
        // Where they first differ, as cmp counts: the line, and the byte
        // from the start of the file, both from 1.
        const std::size_t n = std::min(output.size(), expected.size());
        std::size_t at = 0;
        while (at < n && output[at] == expected[at])
            ++at;
        const auto line = std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
        char what[120];
        std::snprintf(what, sizeof what, "dovak.out differs at line %lld, byte %zu", static_cast<long long>(line), at + 1);
        differ(seed, what);
    }
}

} // namespace

int main(int argc, char **argv)
{
    take_arguments(argc, argv);
    if (!kit::standard_streams())
        die("cannot open /dev/null", "", std::strerror(errno));
    os::catch_interrupts();
    set_up();
    for (std::int64_t i = 0; i < runs; ++i) {
        stop_if_asked();
        compare(first_seed + static_cast<std::time_t>(i));
        shown.update(i + 1);
    }
    shown.erase();
    remove_scratch();
    return 0;
}
