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
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "kit.hpp"
#include "os.hpp"
#include "random_row.hpp"
#include "streams.hpp"

static_assert(sizeof(std::time_t) >= 8, "dovak_compare needs a 64-bit time_t");

namespace {

namespace fs = std::filesystem;

// ---- state

std::int64_t runs = 1000;          // rows to compare
std::time_t first_seed;            // the first row's seed; the clock by default
std::string keep;                  // where a difference is kept, or "" for dovak-compare-SEED
long limit_ms = 10000;             // the command's time for one row
std::vector<std::string> command;  // the command and its arguments
std::string command_path;          // the program the command starts, as found
std::string solver;                // the kit's dovak222, beside this program
std::string scratch;               // this program's scratch folder, or ""
std::string kit_dir, command_dir;  // where dovak222 and the command run, in scratch
std::string row, expected, output; // this run's row, and the two dovak.out

// ---- ending

// The progress line on a terminal: runs done and rows a second, rewritten
// at most four times a second, and erased at every end.
struct progress {
    using clock = std::chrono::steady_clock;
    bool on = false;
    clock::time_point start = clock::now(), shown = start;
    std::size_t width = 0; // of the line on the terminal, or 0

    void update(std::int64_t done)
    {
        if (!on)
            return;
        const auto now = clock::now();
        if (now - shown < std::chrono::milliseconds(250))
            return;
        shown = now;
        const double spent = std::chrono::duration<double>(now - start).count();
        char line[120];
        int len = std::snprintf(line, sizeof line, "dovak_compare: %lld of %lld runs alike, %.0f rows a second",
                                static_cast<long long>(done), static_cast<long long>(runs), done / spent);
        std::fprintf(stderr, "\r%-*s", static_cast<int>(width), line);
        width = std::max(width, static_cast<std::size_t>(len));
    }

    void erase()
    {
        if (width != 0)
            std::fprintf(stderr, "\r%*s\r", static_cast<int>(width), "");
        width = 0;
    }
} shown;

void remove_scratch()
{
    if (scratch.empty())
        return;
    std::error_code e;
    fs::remove_all(scratch, e);
    scratch.clear();
}

// Every end but success says why on one line, and leaves no scratch folder.
[[noreturn]] void die(const std::string &what, const std::string &why)
{
    shown.erase();
    remove_scratch();
    std::fprintf(stderr, "dovak_compare: %s: %s\n", what.c_str(), why.c_str());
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
    if (int sig = os::interrupted(); sig != 0) {
        shown.erase();
        remove_scratch();
        os::die_of(sig);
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

void take_arguments(int argc, char **argv)
{
    bool seeded = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--help" || a == "--version") {
            char *asked[] = {argv[0], argv[i], nullptr};
            kit::take_arguments(2, asked, "dovak_compare", usage);
        }
        if (a != "--runs" && a != "--seed" && a != "--keep" && a != "--timeout") {
            char *unknown[] = {argv[0], argv[i], nullptr};
            kit::take_arguments(2, unknown, "dovak_compare", usage);
        }
        if (i + 1 == argc)
            bad(argv[i], a == "--keep" ? "no folder after it" : "no number after it");
        const char *value = argv[++i];
        if (a == "--runs") {
            const char *end = value + std::strlen(value);
            auto [at, error] = std::from_chars(value, end, runs);
            if (error != std::errc{} || at != end || runs < 1)
                bad("--runs", "not a whole number above 0");
        } else if (a == "--seed") {
            if (const char *why = random_row::read_seed(value, first_seed))
                bad("--seed", why);
            seeded = true;
        } else if (a == "--keep") {
            if (*value == '\0')
                bad("--keep", "no folder after it");
            keep = value;
        } else if ((limit_ms = milliseconds_of(value)) == -1) {
            bad("--timeout", "not a number of seconds above 0 and at most 1000000");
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

void put(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        die("cannot write " + path, std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written)
        die("cannot write " + path, std::strerror(errno));
}

// A file's bytes; false, with errno set, where it cannot be read.
bool take(const std::string &path, std::string &text)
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

void remove_file(const std::string &path)
{
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        die("cannot remove " + path, std::strerror(errno));
}

// The scratch folder, with a folder for each solver, and the two programs.
void set_up()
{
    const std::string own = os::own_folder();
    if (own.empty())
        die("cannot find dovak222", "the system does not say where this program is");
    if (!os::find_program(own + "/dovak222" + os::exe_suffix, solver))
        die("cannot run " + own + "/dovak222" + os::exe_suffix, std::strerror(errno));
    if (!os::find_program(command[0], command_path))
        die("cannot run " + command[0], std::strerror(errno));
    if (!os::make_scratch(scratch))
        die("cannot make a scratch folder", std::strerror(errno));
    kit_dir = scratch + "/dovak222";
    command_dir = scratch + "/command";
    std::error_code e;
    if (!fs::create_directory(kit_dir, e) || !fs::create_directory(command_dir, e))
        die("cannot make a folder in " + scratch, e.message());
}

// ---- one run

// Keeps what shows a difference, says what it is, and ends the program.
[[noreturn]] void differ(std::time_t seed, const std::string &what)
{
    shown.erase();
    const std::string s = std::to_string(seed);
    const std::string dir = keep.empty() ? "dovak-compare-" + s : keep;
    std::error_code e;
    bool made = fs::create_directory(dir, e);
    if (!made && !e)
        e = std::make_error_code(std::errc::file_exists);
    if (!e) {
        auto copy = [&](const std::string &from, const char *to) {
            if (!e && fs::is_regular_file(from))
                fs::copy_file(from, dir + "/" + to, e);
        };
        copy(kit_dir + "/dovak3.in", "dovak3.in");
        copy(kit_dir + "/dovak.out", "dovak222.out");
        copy(command_dir + "/dovak.out", "command.out");
        copy(scratch + "/command.err", "command.err");
        if (!e) {
            std::FILE *f = std::fopen((dir + "/seed").c_str(), "wb");
            if (f == nullptr || std::fprintf(f, "%s%s", s.c_str(), kit::eol) < 0 || std::fclose(f) != 0)
                e = std::error_code(errno, std::generic_category());
        }
    }
    remove_scratch();
    if (e)
        std::fprintf(stderr, "dovak_compare: seed %s: %s; cannot keep it in %s: %s\n", s.c_str(), what.c_str(),
                     dir.c_str(), std::strerror(e.value()));
    else
        std::fprintf(stderr, "dovak_compare: seed %s: %s; kept in %s\n", s.c_str(), what.c_str(), dir.c_str());
    std::exit(1);
}

// Where two outputs first differ, as cmp counts: the line, and the byte
// from the start of the file, both from 1.
std::string first_difference(const std::string &a, const std::string &b)
{
    auto [at, _] = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                                 b.begin());
    const auto byte = at - a.begin();
    const auto line = std::count(a.begin(), at, '\n') + 1;
    return "dovak.out differs at line " + std::to_string(line) + ", byte " + std::to_string(byte + 1);
}

// Solves the row of one seed with both, and compares; returns only where
// the two are alike.
void compare(std::time_t seed)
{
    random_row::seed(seed);
    random_row::make(row);
    remove_file(kit_dir + "/dovak.out");
    remove_file(command_dir + "/dovak.out");
    put(kit_dir + "/dovak3.in", row);
    put(command_dir + "/dovak3.in", row);

    // The two run side by side: the command's time is then most of a run's.
    os::child kit, other;
    if (!os::start(kit, solver, {solver}, kit_dir, scratch + "/dovak222.err"))
        die("cannot run " + solver, std::strerror(errno));
    std::vector<std::string> args = command;
    if (!os::start(other, command_path, args, command_dir, scratch + "/command.err")) {
        const int why = errno;
        os::stop(kit);
        die("cannot run " + command[0], std::strerror(why));
    }
    const os::ending theirs = os::wait(other, limit_ms);
    const os::ending ours = os::wait(kit, -1);
    stop_if_asked();

    if (ours.how != os::ending::exited || ours.code != 0) {
        std::string said;
        take(scratch + "/dovak222.err", said);
        said = said.substr(0, said.find('\n'));
        if (said.rfind("dovak222: ", 0) == 0)
            said.erase(0, 10);
        if (said.empty())
            said = ours.how == os::ending::exited ? "exit status " + std::to_string(ours.code) : os::ending_text(ours.code);
        die("dovak222 failed on seed " + std::to_string(seed), said);
    }
    if (theirs.how == os::ending::timed_out) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", static_cast<double>(limit_ms) / 1000);
        differ(seed, "the command ran past the timeout of " + std::string(limit) + " s");
    }
    if (theirs.how == os::ending::signalled)
        differ(seed, "the command was killed by " + os::ending_text(theirs.code));
    if (theirs.code != 0)
        differ(seed, "the command exited with status " + std::to_string(theirs.code));
    if (!take(command_dir + "/dovak.out", output))
        differ(seed, errno == ENOENT ? "the command wrote no dovak.out"
                                     : "cannot read the command's dovak.out: " + std::string(std::strerror(errno)));
    if (!take(kit_dir + "/dovak.out", expected))
        die("cannot read dovak222's dovak.out", std::strerror(errno));
    if (output != expected)
        differ(seed, first_difference(expected, output));
}

} // namespace

int main(int argc, char **argv)
{
    take_arguments(argc, argv);
    if (!kit::standard_streams())
        die("cannot open /dev/null", std::strerror(errno));
    os::catch_interrupts();
    shown.on = os::on_terminal();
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
