// mirel0 on its real files: N, L and R in mirel.in, the answer in mirel0.out.
#include "harness.hpp"
#include "replacement.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>
#include <tuple>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// 10^16 values: hours of scanning on any machine, on all its CPUs, so the
// program is interrupted.
const char *const long_scan = "1152921504606846883 1000000000000 10001000000000000\n";

using kit::Case;

Case scans(std::string name, std::string in, std::string answer)
{
    return {std::move(name), {kit::file("mirel.in", std::move(in))}, {kit::file("mirel0.out", answer + "\n")}, 0, ""};
}

const std::string zero_divisor = "mirel0: bad input in mirel.in: the divisor is 0\n";

// Fails with the message and leaves an earlier mirel0.out as it was.
Case fails(std::string name, std::vector<kit::Entry> given, std::string err)
{
    given.push_back(kit::file("mirel0.out", "an earlier answer\n"));
    return {std::move(name), std::move(given), {}, 1, std::move(err)};
}

const std::string too_large = "mirel0: cannot write mirel0.out: File too large\n";

kit::Entry old_answer() { return kit::file("mirel0.out", "an earlier answer\n"); }

// A signal during a long scan, the new mirel0.out already open: the earlier
// answer stays as it was (or there is none) and no new file is left. On
// Windows a program is ended from outside instead of signalled. The
// replacement's own moments are in its table (replacement.cpp).
std::vector<Case> signalled()
{
    using S = kit::Stop;
    std::vector<Case> t;
    std::vector<int> during_scan = {SIGTERM, SIGINT};
#ifdef _WIN32
    const long ms = 1500; // past Wine's start-up, once mirel0.out is open
#else
    const long ms = 300;
#endif
#ifndef _WIN32
    during_scan.insert(during_scan.end(), {SIGKILL, SIGHUP});
#endif
    for (int sig : during_scan) {
        std::string name = kit::signal_name(sig) + " during a long scan";
        t.push_back({.name = name,
                     .given = {kit::file("mirel.in", long_scan), old_answer()},
                     .status = 128 + sig,
                     .how = {.stop = {S::after_ms, sig, ms}}});
        t.push_back({.name = name + ", no old output",
                     .given = {kit::file("mirel.in", long_scan)},
                     .want = {kit::none("mirel0.out")},
                     .status = 128 + sig,
                     .how = {.stop = {S::after_ms, sig, ms}}});
    }
#ifndef _WIN32
    // The new mirel0.out has a name from before the scan: each signal that
    // may be caught removes it.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1}) {
        t.push_back(kit::without_unnamed_files({.name = kit::signal_name(sig) + " during a long scan",
                                                .given = {kit::file("mirel.in", long_scan), old_answer()},
                                                .status = 128 + sig,
                                                .how = {.stop = {S::after_ms, sig, ms}}}));
        t.push_back(kit::without_unnamed_files({.name = kit::signal_name(sig) + " during a long scan, no old output",
                                                .given = {kit::file("mirel.in", long_scan)},
                                                .want = {kit::none("mirel0.out")},
                                                .status = 128 + sig,
                                                .how = {.stop = {S::after_ms, sig, ms}}}));
    }
    // On a terminal the scan takes SIGINT and SIGTERM itself, to erase its
    // progress line before it ends: a signal that comes after the scan ends
    // the program all the same, as it would without a terminal. One ignored
    // at start stays ignored.
    const std::tuple<const char *, S, int, int> on_terminal[] = {
        {"SIGTERM at the write, on a terminal", {S::at_write, SIGTERM, 0}, 0, 128 + SIGTERM},
        {"SIGINT at the write, on a terminal", {S::at_write, SIGINT, 0}, 0, 128 + SIGINT},
        {"SIGHUP at the write, on a terminal", {S::at_write, SIGHUP, 0}, 0, 128 + SIGHUP},
        {"SIGINT ignored, SIGINT at the write, on a terminal", {S::at_write, SIGINT, 0}, SIGINT, 0},
        {"SIGINT ignored, SIGTERM at the write, on a terminal", {S::at_write, SIGTERM, 0}, SIGINT, 128 + SIGTERM},
    };
    for (const auto &[name, stop, ignored, status] : on_terminal)
        t.push_back({.name = name,
                     .given = {kit::file("mirel.in", "5 3 7"), old_answer()},
                     .want = {kit::file("mirel0.out", status == 0 ? "4\n" : "an earlier answer\n")},
                     .status = status,
                     .how = {.stop = stop, .ignored = ignored, .terminal = true}});
#endif
    // Interrupted past the time its progress would show on a terminal, the
    // scan writes nothing to standard error, a file here. On Windows the
    // program is ended from outside, with the status of SIGINT.
    t.push_back({.name = "SIGINT after a second and a half of a long scan",
                 .given = {kit::file("mirel.in", long_scan), old_answer()},
                 .status = 128 + SIGINT,
                 .how = {.stop = {S::after_ms, SIGINT, 1500}}});
    return t;
}

std::vector<Case> cases()
{
    std::vector<Case> t = {
        // The worked examples.
        scans("3 to 7 by 5", "5 3 7", "4"),
        scans("6 to 8 by 5", "5 6 8", "3"),
        scans("L above R", "7 10 9", "0"),
        scans("negative range", "4 -5 -1", "0"),
        scans("range across zero", "4 -3 2", "2"),
        scans("negative divisor", "-5 3 7", "4"),
        scans("divisor 1", "1 -4 9", "0"),
        scans("divisor -1", "-1 -4 9", "0"),
        scans("divisor 0 with L above R", "0 1 0", "0"),
        scans("only N and L", "5 3", "0"),
        scans("N beyond the range", "100000000000000000000 0 5", "5"),
        scans("k beyond 32 bits", "10 4294967296 4294967298", "8"),

        // The ends of the 64-bit range.
        scans("R at the largest value", "10 9223372036854775800 9223372036854775807", "7"),
        scans("L and R at the largest value", "1000 9223372036854775807 9223372036854775807", "807"),
        scans("R beyond the range", "10 9223372036854775805 99999999999999999999", "7"),
        scans("L at the smallest value by -1", "-1 -9223372036854775808 -9223372036854775806", "0"),
        scans("L beyond the range", "5 -99999999999999999999 -9223372036854775807", "0"),
        scans("N at the smallest value", "-9223372036854775808 9223372036854775806 9223372036854775807",
              "9223372036854775807"),
        scans("N beyond the smallest value", "-99999999999999999999 5 6", "6"),
        scans("smallest k by the smallest N", "-9223372036854775808 -9223372036854775808 -9223372036854775807", "0"),
        scans("N at the largest value", "9223372036854775807 9223372036854775805 9223372036854775807",
              "9223372036854775806"),
        scans("N at the largest value, k across zero", "9223372036854775807 -2 3", "3"),
        scans("long digit string", "0000000000000000000000000000005 3 7", "4"),

        // Ranges long enough for several rounds of the vector loop in each
        // lane type, on both sides of zero.
        scans("bytes across zero", "100 -4321 5678", "99"),
        scans("bytes, short of a period", "127 1000000000000 1000000000120", "124"),
        scans("16-bit lanes, below the wrap", "30011 1000000000000 1000000003000", "20735"),
        scans("16-bit lanes across zero", "-32768 -40000 9000", "9000"),
        scans("32-bit lanes, before a wrap", "2000000011 1000000000000 1000000002999", "1999997510"),
        scans("32-bit lanes at their limit", "2147483648 2147480000 2147490000", "2147483647"),
        scans("64-bit lanes, above zero", "1152921504606846883 1152921504606840000 1152921504606849999",
              "1152921504606846882"),
        scans("64-bit lanes across zero", "-4294967311 -3000 3000", "3000"),
        scans("smallest N at the top", "-9223372036854775808 9223372036854770000 9223372036854775807",
              "9223372036854775807"),

        // Signs, white space and what ends the reading.
        scans("plus signs", "+5 +3 +7", "4"),
        scans("negative k only", "5 -7 -3", "0"),
        scans("lines and tabs", "\t5\r\n3\r\n\v7\f\n", "4"),
        scans("numbers run together", "7-3+10", "6"),
        scans("anything after R", "5 3 7 8 junk", "4"),
        scans("a word for L", "5 x 7", "0"),
        scans("a fraction for L", "5 3.5 7", "0"),
        scans("only N", "5", "0"),
        scans("lone sign for R", "5 3 -", "0"),

        // Faults.
        fails("divisor 0", {kit::file("mirel.in", "0 1 5")}, zero_divisor),
        fails("empty input", {kit::file("mirel.in", "")}, zero_divisor),
        fails("hexadecimal divisor", {kit::file("mirel.in", "0x10 1 3")}, zero_divisor),
        fails("sign without digits", {kit::file("mirel.in", "- 5 3 7")}, zero_divisor),
        fails("no input", {}, "mirel0: cannot open mirel.in: No such file or directory\n"),
#ifdef _WIN32
        fails("input is a directory", {kit::dir("mirel.in")}, "mirel0: cannot open mirel.in: Permission denied\n"),
#else
        fails("input is a directory", {kit::dir("mirel.in")}, "mirel0: cannot read mirel.in: Is a directory\n"),
#endif
        {"no input, no output", {}, {kit::none("mirel0.out")}, 1,
         "mirel0: cannot open mirel.in: No such file or directory\n"},
        // Past 2 GiB, as a 32-bit system's files are only when asked for.
        {"an earlier mirel0.out of 3 GiB",
         {kit::file("mirel.in", "5 3 7"), kit::with_size(kit::file("mirel0.out", "6\n"), 3ull << 30)},
         {kit::file("mirel0.out", "4\n")}, 0, ""},
        // Said at once, not after minutes of scanning.
        {"output is a directory, before a long scan", {kit::file("mirel.in", long_scan), kit::dir("mirel0.out")}, {},
         1, "mirel0: cannot open mirel0.out: .+\n"},
        {.name = "input unreadable",
         .given = {kit::with_mode(kit::file("mirel.in", "5 3 7"), 0), kit::file("mirel0.out", "old\n")},
         .status = 1,
         .err = "mirel0: cannot open mirel.in: Permission denied\n",
         .unprivileged_in = 0755},
        // Too little memory for a thread's stack: where the scan has
        // threads, those it cannot start leave their chunks to the others.
        {.name = "no memory for threads",
         .given = {kit::file("mirel.in", "127 1000000000000 1000000040000")},
         .want = {kit::file("mirel0.out", "126\n")},
         .how = {.memory_mib = 12}},
        // A file opened later must not take a closed stream's place.
        kit::with_closed({"standard input closed", {kit::file("mirel.in", "5 3 7")}, {kit::file("mirel0.out", "4\n")}, 0, ""},
                         0),
        kit::with_closed({"standard output closed", {kit::file("mirel.in", "5 3 7")}, {kit::file("mirel0.out", "4\n")}, 0, ""},
                         1),
        kit::with_closed({"standard error closed", {kit::file("mirel.in", "5 3 7")}, {kit::file("mirel0.out", "4\n")}, 0, ""},
                         2),
        // A closed stream that cannot be put on /dev/null, as in a bare
        // chroot, is said before any file is touched.
        {.name = "standard input closed, no /dev/null",
         .given = {kit::file("mirel.in", "5 3 7"), kit::file("mirel0.out", "an earlier answer\n")},
         .status = 1,
         .err = "mirel0: cannot open /dev/null: No such file or directory\n",
         .how = {.closed = 0, .no_dev = true}},

        // A limit that the answer's line passes half-way: the write is short.
        kit::with_file_limit(fails("output past a limit of 10 bytes",
                                   {kit::file("mirel.in", "1000000000000000000 123456789012345 123456789012345")},
                                   too_large),
                             10),
        {.name = "output past the file-size limit, SIGXFSZ not ignored",
         .given = {kit::file("mirel.in", "5 3 7"), old_answer()},
         .status = 1,
         .err = too_large,
         .how = {.file_bytes = 0, .xfsz_default = true}},
        // Said at once, before the scan, and the old file kept.
        {.name = "old output read-only, before a long scan",
         .given = {kit::file("mirel.in", long_scan), kit::with_mode(old_answer(), 0444)},
         .status = 1,
         .err = "mirel0: cannot open mirel0.out: Permission denied\n",
         .unprivileged_in = 0777},
    };
    for (const std::vector<Case> &more : {signalled(), kit::replacement_cases(kit::scan())})
        t.insert(t.end(), more.begin(), more.end());
    std::vector<Case> arguments = kit::argument_cases(
        "mirel0", {kit::file("mirel.in", "5 3 7"), kit::file("mirel0.out", "an earlier answer\n")}, {"mirel.in", "mirel0.out"});
    t.insert(t.end(), arguments.begin(), arguments.end());
    return t;
}

class Scan : public ::testing::TestWithParam<Case> {};

TEST_P(Scan, Table) { kit::check(MIREL0, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Inputs, Scan, ::testing::ValuesIn(kit::faults_of(cases(), false)),
                         [](const auto &info) { return kit::test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, Scan, ::testing::ValuesIn(kit::faults_of(cases(), true)),
                         [](const auto &info) { return kit::test_name(info.param.name); });

// The README and the manual page give the same messages, and the table's
// rows see each of them (on Windows, but those listed); the manual page, the
// README and the changelog give the kit's version.
TEST(Scan, WordsMatchTheProgram)
{
    kit::check_messages("mirel0", cases(),
                        {
#ifdef _WIN32
                            {"mirel0: cannot read mirel.in: <reason>",
                             "on Windows a directory fails to open, not to read, and a file that opens reads"},
#endif
                        });
    kit::check_version_words("mirel0");
}

#ifndef _WIN32
// What a run of mirel0 in dir writes to standard error when that is a
// terminal, until it closes it, and how the run ended (a wait status).
struct on_terminal {
    std::string seen;
    std::size_t signalled_at = std::string::npos; // how much had been seen when the signal was sent
    int status = 0;
};

// Starts mirel0 in dir with standard error on a new terminal, and ignored
// at start where it is not 0; its pid and the terminal's master side, or a
// failure and pid -1.
std::pair<pid_t, int> start_on_terminal(const fs::path &dir, int ignored)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no terminal to run on";
        return {-1, master};
    }
    std::string slave = ptsname(master);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork";
        return {-1, master};
    }
    if (pid == 0) {
        // Not the session's controlling terminal: the end of a session's
        // leader hangs that up, and a hangup throws away what the program
        // wrote last, its line's erasing, where the test has yet to read it.
        setsid();
        int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
        int null = open("/dev/null", O_RDWR);
        if (tty < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(tty, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        if (ignored != 0)
            signal(ignored, SIG_IGN);
        char *argv[] = {const_cast<char *>(MIREL0), nullptr};
        kit::exec_program(argv);
        _exit(127);
    }
    return {pid, master};
}

// Runs mirel0 in dir on a terminal. Where sig is not 0 it is sent once the
// terminal shows lines of progress (two, or the first, as at), or after a
// minute; with ignored, if not 0, ignored at start.
struct terminal_run {
    int sig = 0;
    int at = 2;
    int ignored = 0;
    // Where sig is SIGSTOP: how long the program stays stopped before
    // SIGCONT lets it go on.
    long stopped_ms = 0;
};

on_terminal run_on_terminal(const fs::path &dir, terminal_run how)
{
    on_terminal r;
    auto [pid, master] = start_on_terminal(dir, how.ignored);
    if (pid == -1) {
        if (master >= 0)
            close(master);
        return r;
    }
    char buf[4096];
    auto started = std::chrono::steady_clock::now();
    auto lines = [&] {
        int n = 0;
        for (std::size_t at = r.seen.find("% done"); at != std::string::npos; at = r.seen.find("% done", at + 1))
            ++n;
        return n;
    };
    for (ssize_t got; (got = read(master, buf, sizeof buf)) > 0;) {
        r.seen.append(buf, static_cast<std::size_t>(got));
        if (how.sig != 0 && r.signalled_at == std::string::npos &&
            (lines() >= how.at || std::chrono::steady_clock::now() - started > std::chrono::minutes(1))) {
            kill(pid, how.sig);
            r.signalled_at = r.seen.size();
            if (how.stopped_ms != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(how.stopped_ms));
                kill(pid, SIGCONT);
            }
        }
    }
    close(master);
    waitpid(pid, &r.status, 0);
    return r;
}

// Checks that seen is one line, rewritten in place and erased at the end.
void expect_one_line_erased(const std::string &seen)
{
    // Each line starts at the left edge and none ends: one line, in place.
    EXPECT_NE(seen.find("\rmirel0: "), std::string::npos) << seen;
    EXPECT_NE(seen.find("% done, about "), std::string::npos) << seen;
    EXPECT_EQ(seen.find('\n'), std::string::npos) << seen;
    // The last thing written blanks the line and returns to its start.
    ASSERT_GE(seen.size(), 2u) << seen;
    std::size_t erase = seen.rfind('\r', seen.size() - 2);
    ASSERT_NE(erase, std::string::npos) << seen;
    EXPECT_EQ(seen.back(), '\r') << seen;
    EXPECT_EQ(seen.substr(erase + 1, seen.size() - erase - 2).find_first_not_of(' '), std::string::npos) << seen;
}

// On a terminal a long scan shows one line of progress, rewritten in place;
// Ctrl-C, or SIGTERM, erases it before the program dies of the signal, and
// leaves an earlier mirel0.out as it was.
TEST(Scan, ProgressOnATerminal)
{
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(kit::signal_name(sig));
        kit::Scratch scratch;
        const fs::path &dir = scratch.dir;
        kit::spill_file(dir / "mirel.in", long_scan);
        kit::spill_file(dir / "mirel0.out", "an earlier result\n");
        on_terminal r = run_on_terminal(dir, {.sig = sig});
        EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig) << r.seen;
        EXPECT_EQ(kit::slurp(dir / "mirel0.out"), "an earlier result\n");
        expect_one_line_erased(r.seen);
    }
}

// A scan that finishes on a terminal leaves it as it was, its progress
// line erased, and its answer written. Scans twice as long each time are run
// until one writes to the terminal, as one long enough to show its progress
// does, whatever the machine's speed.
TEST(Scan, ProgressErasedWhenTheScanEnds)
{
    kit::Scratch s;
    const fs::path &dir = s.dir;
    bool shown = false;
    for (long long values = 1LL << 28; !shown && values <= 1LL << 50; values *= 2) {
        SCOPED_TRACE(std::to_string(values) + " values");
        // From 10^12 on, by 1000: the largest remainder is 999.
        kit::spill_file(dir / "mirel.in", "1000 1000000000000 " + std::to_string(1000000000000LL + values - 1) + "\n");
        on_terminal r = run_on_terminal(dir, {});
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.seen;
        EXPECT_EQ(kit::slurp(dir / "mirel0.out"), "999\n");
        shown = !r.seen.empty();
        if (shown)
            expect_one_line_erased(r.seen);
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(shown) << "no scan showed its progress";
}

// A scan stopped a while, as Ctrl-Z stops it (SIGSTOP here: the program
// has no job control on its terminal, where SIGTSTP would be dropped), goes
// on once let go, on all its threads, and finishes as it would have, its
// line erased. Sized as the test above.
TEST(Scan, StoppedAWhileGoesOn)
{
    kit::Scratch scratch;
    const fs::path &dir = scratch.dir;
    bool stopped = false;
    for (long long values = 1LL << 28; !stopped && values <= 1LL << 50; values *= 2) {
        SCOPED_TRACE(std::to_string(values) + " values");
        kit::spill_file(dir / "mirel.in", "1000 1000000000000 " + std::to_string(1000000000000LL + values - 1) + "\n");
        on_terminal r = run_on_terminal(dir, {.sig = SIGSTOP, .at = 1, .stopped_ms = 1000});
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.seen;
        EXPECT_EQ(kit::slurp(dir / "mirel0.out"), "999\n");
        stopped = r.signalled_at != std::string::npos && !r.seen.empty();
        if (stopped)
            expect_one_line_erased(r.seen);
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(stopped) << "no scan showed its progress";
}

// SIGINT ignored at start stays ignored on a terminal: the scan that gets
// one at its first line of progress goes on showing its progress, finishes,
// and erases its line once, at the end. Scans twice as long each time are
// run until one shows two more lines after the signal, as any scan twice as
// long as the first to show its progress does, however its first estimate
// was out; a scan that stops showing it would go on until one takes half a
// minute.
TEST(Scan, IgnoredInterruptStaysIgnoredOnATerminal)
{
    kit::Scratch scratch;
    const fs::path &dir = scratch.dir;
    bool went_on = false;
    for (long long values = 1LL << 28; !went_on && values <= 1LL << 50; values *= 2) {
        SCOPED_TRACE(std::to_string(values) + " values");
        kit::spill_file(dir / "mirel.in", "1000 1000000000000 " + std::to_string(1000000000000LL + values - 1) + "\n");
        const auto started = std::chrono::steady_clock::now();
        on_terminal r = run_on_terminal(dir, {.sig = SIGINT, .at = 1, .ignored = SIGINT});
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.seen;
        EXPECT_EQ(kit::slurp(dir / "mirel0.out"), "999\n");
        if (r.signalled_at != std::string::npos && !r.seen.empty()) {
            expect_one_line_erased(r.seen);
            // Erased once: no blank line but the last.
            EXPECT_EQ(r.seen.find(std::string(20, ' ') + "\r"), r.seen.rfind(std::string(20, ' ') + "\r")) << r.seen;
            const std::string after = r.seen.substr(r.signalled_at);
            std::size_t first = after.find("% done");
            went_on = first != std::string::npos && after.find("% done", first + 1) != std::string::npos;
            if (!went_on && std::chrono::steady_clock::now() - started > std::chrono::seconds(30))
                ADD_FAILURE() << "no progress shown after the signal: " << r.seen;
        }
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(went_on) << "no scan showed its progress after the signal";
}

#endif

} // namespace
