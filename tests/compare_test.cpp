// dovak_compare run as a user runs it, against the kit's own dovak222 and
// the solvers of compare_fixture: what it says, its exit status, and the
// folder it keeps where a solver differs.
#include "generated_row.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using kit::Case;

// A path of the build as the programs under test take it: under Wine its
// Unix paths are on drive Z:.
std::string path_of(const char *p)
{
#ifdef _WIN32
    if (p[0] == '/')
        return std::string("Z:") + p;
#endif
    return p;
}

const std::string fixture = path_of(COMPARE_FIXTURE), solver = path_of(DOVAK222);

#ifndef _WIN32
// PATH without the folders this user may not search (root's own, where an
// ordinary user runs the tests with root's PATH): a command looked up
// there is refused with EACCES, as execvp refuses it, not missing.
const bool path_searchable = [] {
    const char *was = std::getenv("PATH");
    std::string path, dir;
    for (const char *c = was != nullptr ? was : "";; ++c) {
        if (*c != ':' && *c != '\0') {
            dir += *c;
            continue;
        }
        if (dir.empty() || access(dir.c_str(), X_OK) == 0)
            path += (path.empty() ? "" : ":") + dir;
        dir.clear();
        if (*c == '\0')
            break;
    }
    return was == nullptr || setenv("PATH", path.c_str(), 1) == 0;
}();
#endif

using kit::literal;
using kit::pattern_of;

// The line that ends a run that found a difference in seed's row, kept in
// the folder kept.
std::string differs(int seed, const std::string &what, const std::string &kept = "kept")
{
    return literal("dovak_compare: seed " + std::to_string(seed) + ": " + what + "; kept in " + kept) + "\n";
}

const std::string try_help = " (try 'dovak_compare --help')";

// How the crash fixture's end reads: a signal on Unix, an exception on
// Windows.
#ifdef _WIN32
const std::string crashed = "exception 0xC000001D";
#else
const std::string crashed = "signal " + std::to_string(SIGILL) + " (" + strsignal(SIGILL) + ")";
#endif

// A run that stops at seed's row, for what, and keeps it in kept. A
// solver's crash takes Wine a while to report: the time limit is the
// default but for the row that runs past it.
Case stops(std::string name, std::vector<std::string> mode, int seed, const std::string &what,
           std::vector<kit::Entry> want = {})
{
    std::vector<std::string> args = {"--keep", "kept", "--runs", "5", "--seed", std::to_string(seed)};
    if (mode[0] == "sleep")
        args.insert(args.end(), {"--timeout", "0.5"});
    args.push_back(fixture);
    args.insert(args.end(), mode.begin(), mode.end());
    want.insert(want.begin(), {kit::dir("kept"), kit::file("kept/seed", std::to_string(seed) + "\n")});
    return {.name = std::move(name), .want = want, .status = 1, .err = differs(seed, what), .how = {.args = args}};
}

Case refused(std::string name, std::vector<std::string> args, const std::string &why, const char *option = nullptr)
{
    std::string line = option ? "dovak_compare: bad " + std::string(option) + ": " + why : "dovak_compare: " + why;
    return {.name = std::move(name), .status = 2, .err = literal(line + try_help) + "\n", .how = {.args = std::move(args)}};
}

std::vector<Case> cases()
{
    std::vector<Case> t = {
        // Alike: silent, exit status 0, and nothing left behind.
        {.name = "the kit's solver itself", .how = {.args = {"--runs", "30", "--seed", "1", solver}}},
        {.name = "the plain model, from the clock", .how = {.args = {"--runs", "30", fixture, "model"}}},
        {.name = "the plain model, seeds below zero", .how = {.args = {"--runs", "10", "--seed", "-5", fixture, "model"}}},
        {.name = "the last seeds the clock holds", .how = {.args = {"--runs", "2", "--seed", "9223372036854775806", solver}}},
        {.name = "the command after --", .how = {.args = {"--runs", "2", "--", solver}}},
        // Differences: the first stops the run and is kept.
        stops("a solver that crashes", {"crash"}, 7, "the command was killed by " + crashed),
        stops("a solver that hangs", {"sleep"}, 8, "the command ran past the timeout of 0.5 s"),
        stops("a solver that writes nothing", {"silent"}, 9, "the command wrote no dovak.out",
              {kit::none("kept/command.out")}),
        stops("a solver that exits 1", {"fail"}, 10, "the command exited with status 1",
              {kit::file("kept/command.err", "compare_fixture: cannot solve\n"), kit::none("kept/command.out")}),
#ifdef _WIN32
        stops("a solver that makes dovak.out a folder", {"folder"}, 11,
              "cannot read the command's dovak.out: Permission denied"),
#else
        stops("a solver that makes dovak.out a folder", {"folder"}, 11,
              "cannot read the command's dovak.out: Is a directory"),
#endif
        // An output cut short differs where it ends.
        {.name = "a solver that stops short",
         .want = {kit::dir("kept"), kit::file("kept/seed", "14\n")},
         .status = 1,
         .err = "dovak_compare: seed 14: dovak\\.out differs at line [0-9]+, byte [0-9]+; kept in kept\n",
         .how = {.args = {"--keep", "kept", "--seed", "14", fixture, "short"}}},
        {.name = "kept in dovak-compare-SEED by default",
         .want = {kit::dir("dovak-compare-12"), kit::file("dovak-compare-12/seed", "12\n"),
                  kit::file("dovak-compare-12/command.err", "compare_fixture: cannot solve\n")},
         .status = 1,
         .err = differs(12, "the command exited with status 1", "dovak-compare-12"),
         .how = {.args = {"--seed", "12", fixture, "fail"}}},
        {.name = "the folder to keep in there already",
         .given = {kit::dir("kept")},
         .want = {kit::dir("kept"), kit::none("kept/seed")},
         .status = 1,
         .err = literal("dovak_compare: seed 13: the command wrote no dovak.out; cannot keep it in kept: File exists") +
                "\n",
         .how = {.args = {"--keep", "kept", "--seed", "13", fixture, "silent"}}},
        // Commands that cannot be run: said before any row.
        {.name = "a command that is not there",
         .status = 1,
         .err = "dovak_compare: cannot run \\./no-such-solver: No such file or directory\n",
         .how = {.args = {"./no-such-solver"}}},
        {.name = "a command on no folder of PATH",
         .status = 1,
         .err = "dovak_compare: cannot run no-such-solver-anywhere: No such file or directory\n",
         .how = {.args = {"no-such-solver-anywhere"}}},
        {.name = "a folder as the command",
         .given = {kit::dir("solver")},
         .status = 1,
         .err = "dovak_compare: cannot run \\./solver: Permission denied\n",
         .how = {.args = {"./solver"}}},
        // The kit's own solver fails: not a difference, and nothing kept.
        kit::with_file_limit({.name = "dovak222 past the file-size limit",
                              .status = 1,
                              .err = "dovak_compare: dovak222 failed on seed [0-9]+: dovak222: cannot write dovak\\.out: "
                                     "File too large\n",
                              .how = {.args = {"--runs", "100", "--seed", "1", solver}}},
                             45000),
        // The row of seed 3 has 19987 items (glibc's generator, the only
        // one a limit on file size is set for), 39981 bytes: past the limit,
        // which the counts of the coverage build are not.
        kit::with_file_limit({.name = "dovak3.in past the file-size limit",
                              .status = 1,
                              .err = "dovak_compare: cannot write .+/dovak-compare-kit\\.[^/]+/dovak3\\.in: File too large\n",
                              .how = {.args = {"--runs", "1", "--seed", "3", solver}}},
                             30000),
        // The row goes to the command's folder afresh each time.
        {.name = "a solver that leaves a folder in place of its row",
         .status = 1,
         .err = "dovak_compare: cannot write .+dovak-compare-command\\.[^/\\\\]+.dovak3\\.in: (Is a directory|Permission denied)\n",
         .how = {.args = {"--runs", "3", fixture, "clobber"}}},
        {.name = "standard input closed, no /dev/null",
         .status = 1,
         .err = "dovak_compare: cannot open /dev/null: No such file or directory\n",
         .how = {.closed = 0, .args = {"--runs", "1", solver}, .no_dev = true}},
        // Bad command lines: exit status 2, one line, nothing touched.
        refused("no command", {}, "no command to compare with dovak222"),
        refused("options and no command", {"--runs", "5"}, "no command to compare with dovak222"),
        refused("--runs last", {"--runs"}, "no number after it", "--runs"),
        refused("--seed last", {"--seed"}, "no number after it", "--seed"),
        refused("--timeout last", {"--timeout"}, "no number after it", "--timeout"),
        refused("--keep last", {"--keep"}, "no folder after it", "--keep"),
        refused("--keep of no name", {"--keep", "", solver}, "no folder after it", "--keep"),
        refused("--seed past the clock", {"--seed", "9223372036854775808", solver}, "past the clock's range", "--seed"),
        refused("--seed before the clock", {"--seed", "-9223372036854775809", solver}, "past the clock's range",
                "--seed"),
        refused("--seed not a number", {"--seed", "1e3", solver}, "not a whole number", "--seed"),
        refused("the last seed past the clock", {"--seed", "9223372036854775807", "--runs", "2", solver},
                "the last seed would be past the clock's range", "--runs"),
        refused("an unknown option", {"--hlep", solver}, "unknown argument '--hlep'"),
        refused("an unknown option of two lines", {"--ru\nns", "5", solver}, "unknown argument '--ru\\nns'"),
        {.name = "--help", .out = "Usage: dovak_compare \\[--help \\| --version\\]\n[\\s\\S]*", .how = {.args = {"--help"}}},
        {.name = "--help after an option", .out = "Usage: dovak_compare [\\s\\S]*", .how = {.args = {"--runs", "5", "--help"}}},
        {.name = "--version", .out = "dovak_compare \\(dovak kit\\) " + literal(KIT_VERSION) + "\n", .how = {.args = {"--version"}}},
        {.name = "--help on a full disk",
         .status = 1,
         .err = "dovak_compare: cannot write standard output: No space left on device\n",
         .how = {.args = {"--help"}, .out_full = true}},
    };
#ifndef _WIN32 // where a file has no mode to run it by
    t.push_back({.name = "a command that may not be run",
                 .given = {kit::with_mode(kit::file("solver.sh", "#!/bin/sh\n"), 0644)},
                 .status = 1,
                 .err = "dovak_compare: cannot run \\./solver\\.sh: Permission denied\n",
                 .how = {.args = {"./solver.sh"}}});
    // Found before the first row, gone by the second: the run ends there,
    // the kit's solver of that row stopped.
    t.push_back({.name = "a command that removes itself",
                 .given = {kit::with_mode(kit::file("solver.sh", "#!/bin/sh\nrm -f -- \"$0\"\nexec '" + solver + "'\n"),
                                          0755)},
                 .want = {kit::none("solver.sh")},
                 .status = 1,
                 .err = "dovak_compare: cannot run \\./solver\\.sh: No such file or directory\n",
                 .how = {.args = {"--runs", "3", "--seed", "1", "./solver.sh"}}});
#endif
    for (const char *runs : {"0", "-1", "x", "1.5", " 5", "99999999999999999999", ""})
        t.push_back(refused("--runs '" + std::string(runs) + "'", {"--runs", runs, solver}, "not a whole number above 0",
                            "--runs"));
    for (const char *limit : {"0", "0.0", "-1", "x", "1e3", ".", "1000000.5", "inf", ""})
        t.push_back(refused("--timeout '" + std::string(limit) + "'", {"--timeout", limit, solver},
                            "not a number of seconds above 0 and at most 1000000", "--timeout"));
    return t;
}

// dovak_compare starts programs of the build's CPU, which the system cannot
// start under emulation; the rows that start none run there too.
bool starts_programs(const Case &c) { return c.status != 2 && c.out.empty(); }

class Compare : public ::testing::TestWithParam<Case> {};

// Why dovak_compare cannot start its dovak222 and a command here, or "".
std::string no_solver_here()
{
    if (kit::emulated())
        return "no program of the emulated CPU can be started from one under emulation";
    if (kit::through_loader())
        return "started through the target's loader, dovak_compare finds the loader as its own executable, with no "
               "dovak222 beside it";
    return "";
}

TEST_P(Compare, Table)
{
    if (const std::string why = no_solver_here(); !why.empty() && starts_programs(GetParam()))
        GTEST_SKIP() << why;
    kit::check(DOVAK_COMPARE, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, Compare, ::testing::ValuesIn(kit::faults_of(cases(), false)),
                         [](const auto &info) { return kit::test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, Compare, ::testing::ValuesIn(kit::faults_of(cases(), true)),
                         [](const auto &info) { return kit::test_name(info.param.name); });

// A macro, not a function: a skip inside a function called by the test
// would end only that function, and the test would go on.
#define SKIP_WITHOUT_SOLVER()                                                                                   \
    if (const std::string why = no_solver_here(); !why.empty())                                                  \
    GTEST_SKIP() << why

// The text of a folder's file; "" where there is none.
std::string text_in(const fs::path &p) { return fs::exists(p) ? kit::text_of(p) : std::string(); }

// A solver wrong on some rows only is found within the runs, and its kept
// folder shows the difference again: the generator gives its row for the
// seed, and the two solvers run on it give the two outputs kept.
TEST(Compare, WrongOnSomeRowsFound)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch scratch;
    const fs::path &box = scratch.box, &dir = scratch.dir;
    // One row in ten is wrong: 300 runs all alike would happen once in 10^13.
    kit::Result r = kit::run(DOVAK_COMPARE, dir, {.args = {"--keep", "kept", "--runs", "300", "--seed", "1000", fixture, "wrong"}});
    ASSERT_EQ(r.status, 1) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.err, m, std::regex("dovak_compare: seed ([0-9]+): dovak\\.out differs at line ([0-9]+), "
                                                      "byte ([0-9]+); kept in kept\n")))
        << r.err;
    const long seed = std::stol(m[1]), line = std::stol(m[2]), byte = std::stol(m[3]);
    EXPECT_GE(seed, 1000);
    EXPECT_LT(seed, 1300);
    fs::path kept = dir / "kept";
    EXPECT_EQ(text_in(kept / "seed"), std::to_string(seed) + "\n");
    std::set<std::string> names;
    for (const auto &f : fs::directory_iterator(kept))
        names.insert(f.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"seed", "dovak3.in", "dovak222.out", "command.out", "command.err"}));

    // The row is the generator's for that seed.
    fs::path again = box / "again";
    fs::create_directory(again);
    ASSERT_EQ(kit::run(DOVAK_HELPER, again, {.args = {"--seed", std::to_string(seed)}}).status, 0);
    EXPECT_EQ(kit::slurp(again / "dovak.in"), kit::slurp(kept / "dovak3.in"));
    std::string values, why;
    ASSERT_TRUE(kit::generated_row(kit::text_of(kept / "dovak3.in"), values, why)) << why;
    EXPECT_EQ(values.size() % 10, 3u) << "the fixture is wrong only where the count ends in 3";

    // Each solver, run on it again, writes what was kept.
    fs::copy_file(kept / "dovak3.in", again / "dovak3.in");
    ASSERT_EQ(kit::run(DOVAK222, again).status, 0);
    const std::string ours = kit::slurp(again / "dovak.out");
    EXPECT_EQ(ours, kit::slurp(kept / "dovak222.out"));
    ASSERT_EQ(kit::run(COMPARE_FIXTURE, again, {.args = {"wrong"}}).status, 0);
    const std::string theirs = kit::slurp(again / "dovak.out");
    EXPECT_EQ(theirs, kit::slurp(kept / "command.out"));
    ASSERT_NE(ours, theirs);

    // Where they differ, as cmp counts: the line and the byte, from 1.
    std::size_t at = 0;
    while (ours[at] == theirs[at])
        ++at;
    EXPECT_EQ(byte, static_cast<long>(at) + 1);
    EXPECT_EQ(line, 1 + std::count(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The rows of a seed are the same every time: two runs from one seed hand
// the command the same rows, and a run from the next seed the same rows
// but the first.
TEST(Compare, SameSeedSameRows)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch scratch;
    const fs::path &box = scratch.box, &dir = scratch.dir;
    const std::string log = path_of((box / "rows").string().c_str());
    auto rows_from = [&](const char *seed, const char *runs) {
        fs::remove(box / "rows");
        kit::Result r = kit::run(DOVAK_COMPARE, dir, {.args = {"--seed", seed, "--runs", runs, fixture, "record", log}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return kit::text_of(box / "rows");
    };
    const std::string first = rows_from("42", "5"), second = rows_from("42", "5"), later = rows_from("43", "4");
    EXPECT_EQ(first, second);
    // The first row's count line and values, then the rest.
    const std::size_t count_end = first.find('\n'), n = std::stoul(first.substr(0, count_end));
    ASSERT_GT(first.size(), count_end + 2 * n);
    EXPECT_EQ(first.substr(count_end + 1 + 2 * n), later);
    EXPECT_NE(first.substr(0, count_end + 1 + 2 * n), later.substr(0, count_end + 1 + 2 * n));
}

#ifdef _WIN32
bool gone(long pid)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr)
        return true;
    const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}
#else
// Gone, or a zombie not yet taken by its new parent.
bool gone(long pid)
{
    std::string stat = kit::slurp("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0);
}
#endif

// Past the timeout the command is killed, and so is what it started.
TEST(Compare, HungCommandKilledWithWhatItStarted)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch scratch;
    const fs::path &dir = scratch.dir;
    kit::Result r =
        kit::run(DOVAK_COMPARE, dir, {.args = {"--keep", "kept", "--seed", "3", "--timeout", "1", fixture, "hang"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dovak_compare: seed 3: the command ran past the timeout of 1 s; kept in kept\n");
    std::smatch m;
    const std::string said = text_in(dir / "kept" / "command.err");
    ASSERT_TRUE(std::regex_match(said, m, std::regex("child ([0-9]+)\n"))) << said;
    const long child = std::stol(m[1]);
    ASSERT_GT(child, 0);
    bool ended = gone(child);
    for (int i = 0; i < 100 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = gone(child);
    }
    EXPECT_TRUE(ended) << "the command's child " << child << " still runs";
}

// The kit's solver is the one beside dovak_compare, or none: a copy of
// dovak_compare alone refuses to run, even with a dovak222 on PATH (on
// Windows, Wine's PATH is its own).
TEST(Compare, OnlyTheSolverBesideIt)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch scratch;
    const fs::path &dir = scratch.dir, alone = scratch.box / "alone";
    fs::create_directories(alone);
    const fs::path copy = alone / fs::path(DOVAK_COMPARE).filename();
    fs::copy_file(DOVAK_COMPARE, copy);
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
#ifndef _WIN32
    const std::string was = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (fs::path(DOVAK222).parent_path().string() + ":" + was).c_str(), 1);
#endif
    kit::Result r = kit::run(copy.string(), dir, {.args = {"--runs", "1", solver}});
#ifndef _WIN32
    setenv("PATH", was.c_str(), 1);
#endif
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("dovak_compare: cannot run .*alone.dovak222(\\.exe)?: No such file or "
                                                   "directory\n")))
        << r.err;
}

#ifndef _WIN32
// A command is looked for as a shell looks: on each folder of PATH in turn,
// the current folder for an empty one, past a file of its name that may not
// be run, which is said only where no other is found.
TEST(Compare, CommandOnPath)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch s;
    fs::create_directories(s.box / "first");
    fs::create_directories(s.box / "second");
    kit::spill_file(s.box / "first" / "solver", "#!/bin/sh\n");
    fs::permissions(s.box / "first" / "solver", fs::perms(0644));
    fs::copy_file(COMPARE_FIXTURE, s.box / "second" / "solver");
    fs::copy_file(COMPARE_FIXTURE, s.dir / "here");
    const std::string was = std::getenv("PATH") ? std::getenv("PATH") : "";
    auto with_path = [&](const std::string &path, const char *name) {
        setenv("PATH", path.c_str(), 1);
        kit::Result r = kit::run(DOVAK_COMPARE, s.dir, {.args = {"--runs", "3", name, "model"}});
        setenv("PATH", was.c_str(), 1);
        return r;
    };
    const std::string first = (s.box / "first").string(), second = (s.box / "second").string();
    kit::Result r = with_path(first + ":" + second, "solver");
    EXPECT_EQ(r.status, 0) << r.err;
    r = with_path(first, "solver");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dovak_compare: cannot run solver: Permission denied\n");
    r = with_path(first + "::" + second, "here");
    EXPECT_EQ(r.status, 0) << r.err;
    r = with_path(first, "here");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dovak_compare: cannot run here: No such file or directory\n");
    // Without PATH, the system's folders, which hold true: a solver that
    // writes nothing.
    unsetenv("PATH");
    r = kit::run(DOVAK_COMPARE, s.dir, {.args = {"--keep", "kept", "--seed", "1", "true"}});
    setenv("PATH", was.c_str(), 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dovak_compare: seed 1: the command wrote no dovak.out; kept in kept\n");
}

// A command named from the current folder, where that folder is gone, is
// nowhere to be found.
TEST(Compare, CurrentFolderGone)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch s;
    fs::create_directory(s.dir / "gone");
    const std::string line = "cd gone && rmdir ../gone && exec \"$0\" --runs 1 ./solver";
    kit::Result r = kit::run("/bin/sh", s.dir, {.args = {"-c", line, DOVAK_COMPARE}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dovak_compare: cannot run ./solver: No such file or directory\n");
}

// Where the scratch folder cannot be made, nothing runs.
TEST(Compare, NoFolderForScratch)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch scratch;
    const fs::path &box = scratch.box, &dir = scratch.dir;
    const char *was = std::getenv("TMPDIR");
    const std::string before = was != nullptr ? was : "";
    setenv("TMPDIR", (box / "none").c_str(), 1);
    kit::Result r = kit::run(DOVAK_COMPARE, dir, {.args = {"--runs", "1", solver}});
    // An empty TMPDIR is none: /tmp.
    setenv("TMPDIR", "", 1);
    kit::Result empty = kit::run(DOVAK_COMPARE, dir, {.args = {"--runs", "1", solver}});
    EXPECT_EQ(empty.status, 0) << empty.err;
    if (was != nullptr)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("dovak_compare: cannot make a scratch folder: .+\n"))) << r.err;
}

// Ctrl-C (a real SIGINT) stops the runs and ends the program as it ends
// any: 130 in the shell; no scratch folder is left, and nothing is kept.
TEST(Compare, CtrlCBetweenRuns)
{
    SKIP_WITHOUT_SOLVER();
    kit::Scratch scratch;
    const fs::path &box = scratch.box, &dir = scratch.dir;
    const fs::path tmp = box / "tmp";
    fs::create_directory(tmp);
    const char *was = std::getenv("TMPDIR");
    const std::string before = was != nullptr ? was : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    auto started = std::chrono::steady_clock::now();
    kit::Result r = kit::run(DOVAK_COMPARE, dir, {.interrupt_ms = 1000, .args = {"--runs", "1000000000", solver}});
    auto took = std::chrono::steady_clock::now() - started;
    if (was != nullptr)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_empty(tmp)) << "a scratch folder was left";
    EXPECT_TRUE(fs::is_empty(dir)) << "something was kept";
    EXPECT_LT(took, std::chrono::seconds(30));
}

// On a terminal the runs show their progress on one line, rewritten in
// place and erased at the end. Twice as many runs each time, until one
// shows it, as one that takes over a quarter of a second does, whatever the
// machine's speed.
TEST(Compare, ProgressOnATerminal)
{
    SKIP_WITHOUT_SOLVER();
    bool shown = false;
    for (int runs = 50; !shown && runs <= 51200; runs *= 2) {
        const std::string n = std::to_string(runs);
        SCOPED_TRACE(n + " runs");
        kit::Scratch scratch;
        const fs::path &dir = scratch.dir;
        kit::Result r = kit::run(DOVAK_COMPARE, dir, {.args = {"--runs", n, solver}, .terminal = true});
        const std::string &seen = r.err;
        EXPECT_EQ(r.status, 0) << seen;
        EXPECT_EQ(seen.find('\n'), std::string::npos) << seen;
        EXPECT_TRUE(fs::is_empty(dir));
        shown = !seen.empty();
        if (shown) {
            EXPECT_TRUE(std::regex_search(seen, std::regex("\rdovak_compare: [0-9]+ of " + n +
                                                           " runs alike, [0-9]+ rows a second")))
                << seen;
            ASSERT_GE(seen.size(), 2u) << seen;
            EXPECT_EQ(seen.back(), '\r') << seen;
            std::size_t erase = seen.rfind('\r', seen.size() - 2);
            ASSERT_NE(erase, std::string::npos) << seen;
            EXPECT_EQ(seen.substr(erase + 1, seen.size() - erase - 2).find_first_not_of(' '), std::string::npos)
                << seen;
        }
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(shown) << "no run showed its progress";
}
#endif


// A row's line, where its regular expression is a literal one: its escapes
// undone; "" where it has more than escapes.
std::string line_of(const std::string &err)
{
    std::string line;
    for (std::size_t i = 0; i < err.size(); ++i) {
        if (err[i] == '\\' && i + 1 < err.size())
            line += err[++i];
        else if (std::strchr("^$.|?*+()[]{}", err[i]) != nullptr)
            return "";
        else
            line += err[i];
    }
    return line;
}

// The README and the manual page give the same messages, each of them one
// that a row of the table or a test above says, but those no test can make,
// with the reason; the manual page, README and changelog give the kit's
// version.
TEST(Compare, WordsMatchTheProgram)
{
    const std::vector<std::string> readme = kit::documented("dovak_compare", "README.md"),
                                   man = kit::documented("dovak_compare", "man");
    ASSERT_FALSE(readme.empty());
    EXPECT_EQ(std::set<std::string>(readme.begin(), readme.end()), std::set<std::string>(man.begin(), man.end()));
    // What the rows say, and the tests above.
    std::vector<std::string> said = {
        "dovak_compare: seed 1017: dovak.out differs at line 1, byte 4410; kept in kept",
        "dovak_compare: dovak222 failed on seed 6: dovak222: cannot write dovak.out: File too large",
        "dovak_compare: cannot write /tmp/dovak-compare-kit.x/dovak3.in: File too large",
        "dovak_compare: cannot make a scratch folder: No such file or directory",
    };
    for (const Case &c : cases())
        if (std::string line = line_of(c.err); !line.empty())
            said.push_back(line.substr(0, line.size() - 1));
    const std::set<std::string> unseen = {
        // What the command leaves there in its place is said first, when
        // its dovak.out is read: a folder, say.
        "dovak_compare: cannot remove <file>: <reason>",
        // dovak222 has just ended well, so its dovak.out is there.
        "dovak_compare: cannot read dovak222's dovak.out: <reason>",
    };
    for (const std::string &m : readme) {
        std::regex p(pattern_of(m));
        const bool seen = std::any_of(said.begin(), said.end(), [&](const std::string &s) { return std::regex_match(s, p); });
        if (unseen.count(m))
            EXPECT_FALSE(seen) << "listed as unseen, but said: " << m;
        else
            EXPECT_TRUE(seen) << "documented, but no row says it: " << m;
    }
    kit::check_version_words("dovak_compare");
}

} // namespace
