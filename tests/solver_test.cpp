// dovak222 on its real files: rows in dovak3.in, the whole of dovak.out.
#include "harness.hpp"
#include "replacement.hpp"
#include "row_reader.hpp"
#include "solver_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#endif

#include <csignal>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using kit::Case;
namespace fs = std::filesystem;

// Each value and one space.
std::string spaced(const std::string &values)
{
    std::string t;
    t.reserve(2 * values.size());
    for (char v : values) {
        t += v;
        t += ' ';
    }
    return t;
}

// A row file: the count line, then each value and one space.
std::string row(const std::string &values) { return std::to_string(values.size()) + "\n" + spaced(values); }

std::string nl(int k) { return std::string(static_cast<std::size_t>(k), '\n'); }

// Item numbers first to last, each followed by sep.
std::string items(int first, int last, const std::string &sep)
{
    std::string t;
    char digits[16];
    for (int i = first; i <= last; ++i)
        t.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr).append(sep);
    return t;
}

// n items of kinds 1, 0, 1, 0, ...
std::string alternating(int n)
{
    std::string v;
    for (int i = 0; i < n; ++i)
        v += i % 2 ? '0' : '1';
    return v;
}

Case solves(std::string name, kit::Bytes in, kit::Bytes out)
{
    return {std::move(name), {kit::file("dovak3.in", std::move(in))}, {kit::file("dovak.out", std::move(out))}, 0, ""};
}

Case solves(std::string name, kit::Entry in, kit::Bytes out)
{
    return {std::move(name), {std::move(in)}, {kit::file("dovak.out", std::move(out))}, 0, ""};
}

// The large rows and outputs, made as a test first reads them.
kit::Bytes row_of_200010()
{
    return kit::Bytes::later([] { return row(std::string(200010, '1')); });
}
kit::Bytes first_200009()
{
    return kit::Bytes::later([] { return items(1, 200009, " \n"); });
}

// Fails with the message, writes no dovak.out and leaves an old one alone.
std::vector<Case> fails(const std::string &name, const std::vector<kit::Entry> &given, const std::string &err)
{
    std::vector<Case> both;
    both.push_back({name, given, {kit::none("dovak.out")}, 1, "dovak222: " + err + "\n"});
    std::vector<kit::Entry> with_old = given;
    with_old.push_back(kit::file("dovak.out", "an earlier result\n"));
    both.push_back({name + " keeps old output", with_old, {}, 1, "dovak222: " + err + "\n"});
    return both;
}

// A row of 40000 items in blocks of two, with 0x1A in place of item 35001,
// past the first 64 KiB of the file: from there on every item is missing.
Case ctrl_z_far_in()
{
    std::string values;
    for (int i = 0; i < 40000; ++i)
        values += (i / 2) % 2 ? '0' : '1';
    std::string file = row(values);
    file[file.find('\n') + 1 + 2 * 35000] = '\x1a';
    return solves("byte 0x1A past the first 64 KiB", file, kit::model(values.substr(0, 35000) + std::string(5000, '\xff')));
}

// Eleven blocks of 1, 2, ..., 11 items of alternating kinds: line k of the
// output holds the k-th item of blocks k to 11.
Case staircase()
{
    std::string values, out;
    for (int b = 1; b <= 11; ++b)
        values += std::string(static_cast<std::size_t>(b), b % 2 ? '1' : '0');
    for (int k = 1; k <= 9; ++k) {
        for (int b = k; b <= 11; ++b)
            out += std::to_string(b * (b - 1) / 2 + k) + " ";
        out += "\n";
    }
    return solves("eleven blocks of 1 to 11 items", row(values), out);
}

// A row of n items in three blocks, the middle one a single 0: the first
// batch empties it, and the two blocks around it merge into one that holds
// nearly every item, so later batches run thousands of rounds.
Case merged_row(int n)
{
    std::string values = std::string(static_cast<std::size_t>(n / 2), '1');
    values += '0';
    values += std::string(static_cast<std::size_t>(n) - values.size(), '1');
    return solves("merged blocks in " + std::to_string(n) + " items", row(values),
                  kit::Bytes::later([values] { return kit::model(values); }));
}

kit::Entry old_output() { return kit::file("dovak.out", "an earlier result\n"); }

// A signal while the output of a row of 10^6 blocks, 6.9 MB, is written,
// half-way: the earlier output stays as it was (or there is none) and no
// new file is left. The replacement's own moments are in its table
// (replacement.cpp).
std::vector<Case> signalled()
{
#ifdef _WIN32
    return {}; // no signals, nor system calls to stop at
#else
    // Made once, and shared by every row below.
    const kit::Bytes in = kit::Bytes::later([] { return row(alternating(1000000)); });
    using S = kit::Stop;
    std::vector<Case> t;
    for (int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP})
        t.push_back({.name = kit::signal_name(sig) + " half-way",
                     .given = {kit::file("dovak3.in", in), old_output()},
                     .status = 128 + sig,
                     .how = {.stop = {S::at_write, sig, 3 << 20}}});
    t.push_back({.name = "SIGKILL half-way, no old output",
                 .given = {kit::file("dovak3.in", in)},
                 .want = {kit::none("dovak.out")},
                 .status = 128 + SIGKILL,
                 .how = {.stop = {S::at_write, SIGKILL, 3 << 20}}});
    // The new output has a name from the start: each signal that may be
    // caught removes it.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        t.push_back(kit::without_unnamed_files({.name = kit::signal_name(sig) + " half-way",
                                                .given = {kit::file("dovak3.in", in), old_output()},
                                                .status = 128 + sig,
                                                .how = {.stop = {S::at_write, sig, 3 << 20}}}));
    t.push_back(kit::without_unnamed_files({.name = "SIGTERM half-way, no old output",
                                            .given = {kit::file("dovak3.in", in)},
                                            .want = {kit::none("dovak.out")},
                                            .status = 128 + SIGTERM,
                                            .how = {.stop = {S::at_write, SIGTERM, 3 << 20}}}));
    // A read of the row file interrupted is made again; a network file
    // system that cannot say what the row file is.
    t.push_back(kit::with_stop({.name = "a read of the row file interrupted",
                                .given = {kit::file("dovak3.in", row("101")), old_output()},
                                .want = {kit::file("dovak.out", "1 2 3 \n" + nl(8))}},
                               {.at = S::at_read, .error = EINTR}));
    t.push_back(kit::with_stop({.name = "the row file's size unknown",
                                .given = {kit::file("dovak3.in", row("101")), old_output()},
                                .status = 1,
                                .err = "dovak222: cannot read dovak3.in: Input/output error\n"},
                               {.at = S::at_stat, .error = EIO}));
    return t;
#endif
}

std::vector<Case> make_cases()
{
    std::vector<Case> t = {
        // The worked examples.
        solves("1 0 1", row("101"), "1 2 3 \n" + nl(8)),
        solves("1 1 1", row("111"), "1 2 3 \n" + nl(8)),
        solves("1 1 0", row("110"), "1 3 \n"),
        solves("1 1 0 0 0", row("11000"), "1 3 \n2 4 \n"),
        solves("1 1 0 0 1 1", row("110011"), "1 3 5 2 4 6 \n" + nl(8)),
        solves("1 1 0 1 1", row("11011"), "1 3 4 \n2 \n5 \n"),
        solves("pairwise merging", row("11011011"), "1 3 4 6 7 \n2 8 \n5 \n"),
        solves("last block not in the last slot", row("0101001"), "1 2 3 4 5 7 \n"),
        solves("0 0 1", row("001"), "1 3 \n"),
        solves("absorbed blocks still counted", row("0001100100"), "1 4 6 8 9 \n2 5 7 \n3 10 \n" + nl(6)),
        solves("empty row", "0\n", nl(9)),
        staircase(),
        solves("one block of 200009 items", kit::Bytes::later([] { return row(std::string(200009, '1')); }),
               kit::Bytes::later([] { return items(1, 200009, " ") + "\n" + nl(8); })),
        solves("one block of 200010 items", row_of_200010(), first_200009()),

        // How the row is read.
        solves("one item", "1\n1 ", "1 \n" + nl(8)),
        solves("blanks before the count", " \n\n  3\n1 1 0 ", "1 3 \n"),
        solves("count ended by a space", "3 1 1 0 ", "1 3 \n"),
        solves("minus sign before the count", "-3\n1 1 0 ", "1 3 \n"),
        solves("leading zeros", "0003\n1 1 0 ", "1 3 \n"),
        solves("count line ended by CR LF", "3\r\n1 1 0 ", "1 3 \n"),
        solves("values on CR LF lines", "3\r\n1\r\n1\r\n0\r\n", "1 3 \n"),
        solves("a lone CR ends the count", "3\r1 1 0 ", "1 3 \n"),
        solves("a lone CR ends the file", "3\n1 1\r", "1 3 \n"),
        solves("two spaces shift the reading", "3\n1  1 0 ", "1 2 \n"),
        solves("row cut short", "4\n1 1 ", "1 3 2 4 \n" + nl(8)),
        solves("no values at all", "3", "1 2 3 \n" + nl(8)),
        solves("count 0 still reads item 1", "0\n1 1 1 ", nl(9)),
        solves("stray characters fold into kind 0", row("022100"), "1 2 4 5 \n3 \n6 \n"),
        solves("NUL bytes are values", std::string("3\n\0 \0 1 ", 9), "1 3 \n"),
        solves("byte 0xFF is like the end of input", "3\n1 \xff", "1 2 \n"),
        // 0x1A ends a text file for a Windows program, and so the row.
        solves("byte 0x1A ends the row", "3\n1 \x1a 0 ", "1 2 \n"),
        solves("byte 0x1A ends the count", "3\x1a\n1 1 0 ", "1 2 3 \n" + nl(8)),
        ctrl_z_far_in(),
        solves("bytes from 128 are not digits", "\xb3" "3\n1 1 0 ", "1 3 \n"),
        solves("2147483647 items, two of them present", "2147483647\n1 0 ", "1 2 3 \n"),
        // Within 64 MiB of address space: no item takes memory of its own.
        {.name = "2147483647 missing items",
         .given = {kit::file("dovak3.in", "2147483647")},
         .want = {kit::file("dovak.out", first_200009())},
         .how = {.memory_mib = 64}},
        // The runs' room, planned by the file's size, is refused; a row of
        // one block needs little of it.
        {.name = "4000000 alike items in 16 MiB",
         .given = {kit::file("dovak3.in", kit::Bytes::later([] { return row(std::string(4000000, '1')); }))},
         .want = {kit::file("dovak.out", first_200009())},
         .how = {.memory_mib = 16}},
        solves("more blocks than 200007", kit::Bytes::later([] { return row(alternating(200010)); }),
               kit::Bytes::later([] { return items(1, 200010, " ") + "\n" + nl(8); })),
        // Planned from the file's size, 1 GiB, the runs would take 2^29 + 1
        // slots of 8 bytes: on a 32-bit system more than a size holds, so
        // they grow as the row is read instead. The 40000 items one apart
        // pass the first read; 0x1A then ends the row.
        solves("planned room past a 32-bit size",
               kit::with_size(kit::file("dovak3.in", "2147483647\n" + spaced(alternating(40000)) + "\x1a"), (1u << 30) + 7),
               items(1, 40001, " ") + "\n"),
        // Rows on either side of 32767 items, where the count passes 15 bits.
        solves("one block of 32767 items", row(std::string(32767, '1')), items(1, 32767, " ") + "\n" + nl(8)),
        solves("one block of 32768 items", row(std::string(32768, '1')), items(1, 32768, " ") + "\n" + nl(8)),
        solves("32767 blocks", row(alternating(32767)), items(1, 32767, " ") + "\n" + nl(8)),
        merged_row(32767),
        merged_row(32768),
        // A dovak.out past 4 MiB, written 1 MiB a call from there on.
        [] {
            auto values = [] { return std::string(1000000, '1') + std::string(1000000, '0'); };
            return solves("two blocks of a million items", kit::Bytes::later([values] { return row(values()); }),
                          kit::Bytes::later([values] { return kit::model(values()); }));
        }(),

        // What reaches the output file, or fails to.
        // Four million blocks take 64 MB.
        {.name = "out of memory",
         .given = {kit::file("dovak3.in", kit::Bytes::later([] { return row(alternating(4000000)); }))},
         .want = {kit::none("dovak.out")},
         .status = 1,
         .err = "dovak222: cannot hold dovak3.in: out of memory\n",
         .how = {.memory_mib = 32}},
        // A round of as many blocks as a build cuts into pieces.
        {"output on a full disk, a round in pieces",
         {kit::file("dovak3.in", row(alternating(40))), kit::link("dovak.out", "/dev/full")}, {}, 1,
         "dovak222: cannot write dovak.out: No space left on device\n"},
        // Past 2 GiB, as a 32-bit system's files are only when asked for.
        {"an earlier dovak.out of 3 GiB",
         {kit::file("dovak3.in", row("101")), kit::with_size(kit::file("dovak.out", "an earlier result\n"), 3ull << 30)},
         {kit::file("dovak.out", "1 2 3 \n" + nl(8))}, 0, ""},
        {.name = "input unreadable",
         .given = {kit::with_mode(kit::file("dovak3.in", row("101")), 0)},
         .want = {kit::none("dovak.out")},
         .status = 1,
         .err = "dovak222: cannot open dovak3.in: Permission denied\n",
         .unprivileged_in = 0755},
        // A file opened later must not take a closed stream's place.
        kit::with_closed(solves("standard input closed", row("101"), "1 2 3 \n" + nl(8)), 0),
        kit::with_closed(solves("standard output closed", row("101"), "1 2 3 \n" + nl(8)), 1),
        kit::with_closed(solves("standard error closed", row("101"), "1 2 3 \n" + nl(8)), 2),
        // A closed stream that cannot be put on /dev/null, as in a bare
        // chroot, is said before any file is touched.
        {.name = "standard input closed, no /dev/null",
         .given = {kit::file("dovak3.in", row("101")), kit::file("dovak.out", "an earlier result\n")},
         .status = 1,
         .err = "dovak222: cannot open /dev/null: No such file or directory\n",
         .how = {.closed = 0, .no_dev = true}},
        // The write past the limit fails, and no part of the new output is
        // left, whether or not SIGXFSZ was ignored when the program started.
        kit::with_file_limit({"output past the file-size limit", {kit::file("dovak3.in", row_of_200010())},
                              {kit::none("dovak.out")}, 1, "dovak222: cannot write dovak.out: File too large\n"},
                             64 << 10),
        kit::with_file_limit({"output past the file-size limit keeps old output",
                              {kit::file("dovak3.in", row_of_200010()), old_output()}, {}, 1,
                              "dovak222: cannot write dovak.out: File too large\n"},
                             64 << 10),
        // A round that runs in pieces, on several threads where the machine
        // has more than one CPU, fails on the first piece.
        kit::with_file_limit({"output past the file-size limit, a round in pieces",
                              {kit::file("dovak3.in", kit::Bytes::later([] { return row(alternating(600000)); })),
                               old_output()},
                              {},
                              1,
                              "dovak222: cannot write dovak.out: File too large\n"},
                             64 << 10),
        {.name = "output past the file-size limit, SIGXFSZ not ignored",
         .given = {kit::file("dovak3.in", row_of_200010()), old_output()},
         .status = 1,
         .err = "dovak222: cannot write dovak.out: File too large\n",
         .how = {.file_bytes = 64 << 10, .xfsz_default = true}},
        kit::without_unnamed_files(kit::with_file_limit(
            {"output past the file-size limit keeps old output",
             {kit::file("dovak3.in", row_of_200010()), old_output()}, {}, 1,
             "dovak222: cannot write dovak.out: File too large\n"},
            64 << 10)),
        kit::without_unnamed_files(kit::with_file_limit({"output past the file-size limit",
                                                         {kit::file("dovak3.in", row_of_200010())},
                                                         {kit::none("dovak.out")}, 1,
                                                         "dovak222: cannot write dovak.out: File too large\n"},
                                                        64 << 10)),
    };
    auto add = [&t](std::vector<Case> v) { t.insert(t.end(), v.begin(), v.end()); };
    add(signalled());
    add(kit::replacement_cases(kit::solver()));
    add(fails("no input", {}, "cannot open dovak3.in: No such file or directory"));
    // The generator's row beside it is the hint's, and only a file of that
    // name is.
    add(fails("no input, the generator's row beside it", {kit::file("dovak.in", row("101"))},
              "cannot open dovak3.in: No such file or directory \\(dovak\\.in is here: copy it to dovak3\\.in\\)"));
    add(fails("no input, a folder dovak.in beside it", {kit::dir("dovak.in")},
              "cannot open dovak3.in: No such file or directory"));
#ifndef _WIN32 // where there are no symbolic links
    add(fails("input a link to itself, the generator's row beside it",
              {kit::link("dovak3.in", "dovak3.in"), kit::file("dovak.in", row("101"))},
              "cannot open dovak3.in: Too many levels of symbolic links"));
#endif
#ifdef _WIN32
    add(fails("input is a directory", {kit::dir("dovak3.in")}, "cannot open dovak3.in: Permission denied"));
#else
    add(fails("input is a directory", {kit::dir("dovak3.in")}, "cannot read dovak3.in: Is a directory"));
#endif
    add(fails("empty input", {kit::file("dovak3.in", "")}, "bad count in dovak3.in: no digit before the end of the file"));
    add(fails("no digit at all", {kit::file("dovak3.in", " -\n x \r\n")},
              "bad count in dovak3.in: no digit before the end of the file"));
    add(fails("byte 0x1A before the count", {kit::file("dovak3.in", " \x1a" "3\n1 1 0 ")},
              "bad count in dovak3.in: no digit before the end of the file"));
    add(fails("count 2147483648", {kit::file("dovak3.in", "2147483648\n1 ")},
              "bad count in dovak3.in: larger than 2147483647"));
    add(fails("count of 30 digits", {kit::file("dovak3.in", std::string(30, '9') + "\n1 ")},
              "bad count in dovak3.in: larger than 2147483647"));
    add(kit::argument_cases("dovak222", {kit::file("dovak3.in", row("101")), kit::file("dovak.out", "an earlier result\n")},
                            {"dovak3.in", "dovak.out"}));
    return t;
}

// The table, made once: some rows hold megabytes, which under emulation
// take seconds to make.
const std::vector<Case> &cases()
{
    static const std::vector<Case> table = make_cases();
    return table;
}

class Solver : public ::testing::TestWithParam<Case> {};

TEST_P(Solver, Table) { kit::check(DOVAK222, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, Solver, ::testing::ValuesIn(kit::faults_of(cases(), false)),
                         [](const auto &info) { return kit::test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, Solver, ::testing::ValuesIn(kit::faults_of(cases(), true)),
                         [](const auto &info) { return kit::test_name(info.param.name); });

// The README and the manual page give the same messages, and the table's
// rows see each of them but those listed; the manual page, the README and
// the changelog give the kit's version.
TEST(Solver, WordsMatchTheProgram)
{
    kit::check_messages("dovak222", cases(),
                        {{"dovak222: cannot hold dovak3.in: too many blocks",
                          "2147483647 blocks: a row file of 4 GiB, and 16 GiB of memory"},
#ifdef _WIN32
                         {"dovak222: cannot read dovak3.in: <reason>",
                          "on Windows a directory fails to open, not to read, and a file that opens reads"},
#endif
                        });
    kit::check_version_words("dovak222");
}

// Out of memory at any point leaves an earlier dovak.out as it was: the
// limit steps through every level from failing at once to succeeding.
TEST(SolverFaults, OutOfMemoryKeepsTheEarlierOutput)
{
    if (!kit::can_limit_memory())
        GTEST_SKIP() << kit::no_memory_limit();
    const std::string in = row(alternating(1000000)), solved = items(1, 1000000, " ") + "\n" + nl(8);
    bool failed = false, solved_once = false;
    for (long mib = 4; mib <= 40; mib += 2) {
        SCOPED_TRACE("address space of " + std::to_string(mib) + " MiB");
        Case c{.name = "limited",
               .given = {kit::file("dovak3.in", in), kit::file("dovak.out", "an earlier result\n")},
               .status = 1,
               .err = "dovak222: cannot hold dovak3.in: out of memory\n",
               .how = {.memory_mib = mib}};
        kit::Scratch s;
        const fs::path &dir = s.dir;
        for (const kit::Entry &e : c.given)
            std::ofstream(dir / e.name, std::ios::binary) << e.text.str();
        kit::Result r = kit::run(DOVAK222, dir, {.memory_mib = mib});
        std::string out = kit::slurp(dir / "dovak.out");
        if (r.status == 0) {
            solved_once = true;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(out == solved) << kit::difference(solved, out);
        } else {
            failed = true;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(out, "an earlier result\n");
        }
    }
    EXPECT_TRUE(failed) << "no level was too small";
    EXPECT_TRUE(solved_once) << "no level was large enough";
}

// A row of enough blocks for threads, and a row long enough to be read on
// several, run on one CPU: the main thread alone runs its rounds and reads
// the row, and writes the same.
TEST(Solver, RoundsOnOneCPU)
{
#ifndef __linux__
    GTEST_SKIP() << "a CPU affinity is set here on Linux only";
#else
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    kit::check(DOVAK222, solves("600000 blocks on one CPU", row(alternating(600000)), items(1, 600000, " ") + "\n" + nl(8)));
    const std::string values = std::string(4190000, '0') + alternating(4305);
    kit::check(DOVAK222, solves("a row of 8 MiB on one CPU", row(values), kit::model(values)));
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
#endif
}

// A row file past 2 GiB reads on every platform: the count 1100000000 and a
// line end, then NUL bytes to 2200000011 bytes in all, a sparse file. All
// its items are alike, so one block, and a line for each of 200009 rounds.
TEST(Solver, ReadsARowFileOver2GiB)
{
    if (kit::sanitized())
        GTEST_SKIP() << "reading 2 GiB under the sanitizers, or counting every line, takes long and shows nothing more";
    kit::Scratch s;
    const fs::path &dir = s.dir;
    kit::spill_file(dir / "dovak3.in", "1100000000\n");
    fs::resize_file(dir / "dovak3.in", 2200000011);
    kit::Result r = kit::run(DOVAK222, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string want = items(1, 200009, " \n"), got = kit::text_of(dir / "dovak.out");
    EXPECT_TRUE(want == got) << kit::difference(want, got);
}

// A row of 270 * 2^20 blocks, 540 MiB of file, takes 16 bytes a block, over
// 4 GiB: more than a 32-bit address space holds, which the solver says in
// its own words.
TEST(Solver, TooManyBlocksForA32BitAddressSpace)
{
    if (sizeof(void *) > 4)
        GTEST_SKIP() << "a 64-bit address space holds the row";
    if (kit::emulated())
        GTEST_SKIP() << "reading 540 MiB under emulation takes minutes";
    if (kit::sanitized())
        GTEST_SKIP() << "reading 540 MiB under the sanitizers takes long and shows nothing more";
    kit::Scratch s;
    const fs::path &dir = s.dir;
    {
        std::ofstream f(dir / "dovak3.in", std::ios::binary);
        const std::string chunk = spaced(alternating(1 << 20));
        f << 270 * chunk.size() / 2 << "\n";
        for (int i = 0; i < 270; ++i)
            f << chunk;
        ASSERT_TRUE(f.flush());
    }
    kit::Result r = kit::run(DOVAK222, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dovak222: cannot hold dovak3.in: out of memory\n");
    EXPECT_FALSE(fs::exists(dir / "dovak.out"));
}

// Random rows of many shapes, each checked against the model: rows of 0 and
// 1, rows with a stray third character, and rows cut short, whose missing
// items the model sees as the byte 0xFF.
TEST(Solver, MatchesModelOnRandomRows)
{
    std::mt19937 pick(20261222);
    for (int round = 0; round < 300; ++round) {
        std::size_t n = 1 + pick() % (round < 200 ? 40 : 400);
        unsigned flip = 1 + pick() % 4; // the character changes with a chance of 1 in flip
        std::string kinds = round % 3 == 1 ? "012" : "01";
        std::string values;
        char k = kinds[pick() % kinds.size()];
        for (std::size_t i = 0; i < n; ++i) {
            if (pick() % flip == 0)
                k = kinds[(kinds.find(k) + 1 + pick() % (kinds.size() - 1)) % kinds.size()];
            values += k;
        }
        std::string file = row(values), seen = values;
        if (round % 4 == 3) {
            std::size_t kept = pick() % n;
            file = std::to_string(n) + "\n" + file.substr(file.find('\n') + 1, 2 * kept);
            seen = values.substr(0, kept) + std::string(n - kept, '\xff');
        }
        SCOPED_TRACE("row file " + file);
        kit::check(DOVAK222, solves("random row", file, kit::model(seen)));
        if (HasFailure())
            return;
    }
}

// Row files laid out to reach the edges of the reader's fast path, each
// checked against the model on the row as a reader written apart from the
// program sees it: rows of a few items to over 64 KiB, so that they cross the
// read buffer; carriage returns as separators, as values and on either side
// of the buffer's edge; line ends of either kind after the count; counts
// that run past the end of the file or stop short of it; stray characters,
// 0x1A and 0xFF among the values.
TEST(Solver, ReaderMatchesAPlainReaderOnOddLayouts)
{
    std::mt19937 pick(20261223);
    const std::string odd = "2\r\n\x1a\xff";
    for (int round = 0; round < 120; ++round) {
        std::size_t n = round % 4 == 0 ? 33000 + pick() % 4000 : 1 + pick() % (round % 2 ? 100 : 3000);
        unsigned flip = 1 + pick() % 6, oddness = round % 3 == 0 ? 0 : 50 + pick() % 2000;
        std::string body;
        char k = '0' + static_cast<char>(pick() % 2);
        for (std::size_t i = 0; i < n; ++i) {
            if (pick() % flip == 0)
                k = k == '1' ? '0' : '1';
            char v = k;
            const char *sep = " ";
            if (oddness != 0 && pick() % oddness == 0)
                v = odd[pick() % odd.size()];
            if (oddness != 0 && pick() % oddness == 0)
                sep = pick() % 2 ? "\r\n" : "\r";
            body += v;
            body += sep;
        }
        std::string head = std::to_string(n + (round % 5 == 4 ? pick() % 50 : 0)) + (round % 2 ? "\r\n" : "\n");
        std::string file = head + body;
        if (round % 7 == 6)
            file.resize(file.size() - pick() % std::min<std::size_t>(file.size() - head.size(), 200));
        if (round % 4 == 0) // a carriage return at the last byte of the first read, or just past it
            file[65535 + pick() % 2] = '\r';
        std::string values;
        ASSERT_TRUE(kit::row_of(reinterpret_cast<const unsigned char *>(file.data()), file.size(), values, 100000));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(file.size()) + " bytes");
        kit::check(DOVAK222, solves("odd layout", file, kit::model(values)));
        if (HasFailure())
            return;
    }
}

// The chunks a long row is read in on several threads, and the fewest a
// row must have to be read so; a test build of the solver makes both small.
#ifndef DOVAK222_CHUNK
#define DOVAK222_CHUNK (256 << 10)
#define DOVAK222_CHUNKS_FROM 32
#endif

// Row files laid out at the edges of the reading in chunks, each checked
// against the model on the row as a reader written apart from the program
// sees it: rows just short of the fewest items read in chunks, and just
// past; rows one item short of a whole chunk more, or past it, whose last
// items the reader on one thread takes; count lines that shift the chunks
// against the file's pages; counts that stop short of the file's items or
// run past its end; and an odd byte (a carriage return, before a line feed
// or not, 0x1A, 0xFF, a stray character) at each byte about a chunk's edge.
// Windows reads its rows on one thread, and these are the plain reader's
// rows there.
TEST(Solver, ChunkedReaderMatchesAPlainReaderAtChunkEdges)
{
    constexpr std::size_t chunk = DOVAK222_CHUNK, from = DOVAK222_CHUNKS_FROM;
    // Item 1, then the chunks' items, each a separator and a value.
    constexpr std::size_t least = from * chunk / 2 + 1;
    // A test build's chunks are short: every edge of each, every odd byte.
    // Rows of long chunks are megabytes: a few of their edges, and blocks
    // of thousands of items, which the model holds in less memory.
    constexpr bool small = chunk <= 4096;
    std::mt19937 pick(20270102);
    auto values_of = [&](std::size_t n) {
        std::string v;
        char k = '1';
        for (std::size_t i = 0; i < n; ++i) {
            if (pick() % (small ? 3 : 4096) == 0)
                k = k == '1' ? '0' : '1';
            v += k;
        }
        return v;
    };
    std::vector<std::string> files;
    using strings = std::vector<std::string>;
    using sizes = std::vector<std::size_t>;
    const strings heads = small ? strings{"\n", "\r\n", " \n", "\n\n\n"} : strings{"\n"};
    const sizes counts = small ? sizes{least - 1, least, least + 1, least + chunk / 2 - 1, least + chunk / 2, least + chunk / 2 + 7}
                               : sizes{least - 1, least, least + chunk / 2 - 1};
    for (const std::string &end : heads)
        for (std::size_t n : counts) {
            const std::string body = spaced(values_of(n));
            files.push_back(std::to_string(n) + end + body);
            if (small) {
                files.push_back(std::to_string(n - 5) + end + body);
                files.push_back(std::to_string(n + 40) + end + body);
                files.push_back(std::to_string(n) + end + body.substr(0, body.size() - 2 * chunk + 3));
            }
        }
    // An odd byte about the edges first to last of the chunks of a row of
    // n items.
    const strings odd = small ? strings{"\r", "\r\n", "\x1a", "\xff", "2"} : strings{"\r", "\x1a"};
    auto odd_about = [&](std::size_t n, std::size_t first, std::size_t last, const strings &odd) {
        const std::string head = std::to_string(n) + "\n", plain = head + spaced(values_of(n));
        const std::size_t chunks_at = head.size() + 1; // the first chunk's first byte
        for (std::size_t edge = first; edge <= last; ++edge)
            for (std::size_t at = chunks_at + edge * chunk - (small ? 3 : 1); at <= chunks_at + edge * chunk + (small ? 2 : 0); ++at)
                for (const std::string &o : odd)
                    if (at + o.size() <= plain.size()) {
                        std::string file = plain;
                        file.replace(at, o.size(), o);
                        files.push_back(file);
                    }
    };
    // A row of a chunk more than the fewest items: each chunk's edge, or the
    // second's in a build of long chunks.
    const std::size_t n = least + chunk / 2;
    odd_about(n, small ? 0 : 1, small ? from + 1 : 1, odd);
    // The first read, of 64 KiB, ends the row at a 0x1A among them before
    // any chunk is read: in a build of short chunks, edges past it too.
    if (small)
        odd_about(40000, (1 << 16) / chunk, (1 << 16) / chunk + 1, {"\x1a"});
    const std::string head = std::to_string(n) + "\n", plain = head + spaced(values_of(n));
    const std::size_t first = head.size() + 1;
    // Item 1 a carriage return before a line feed, which the reader takes
    // as one line feed: the chunks start a byte further on.
    files.push_back(head + "\r\n" + plain.substr(first + 1));
    for (const std::string &file : files) {
        std::string values;
        ASSERT_TRUE(kit::row_of(reinterpret_cast<const unsigned char *>(file.data()), file.size(), values, 1 << 30));
        SCOPED_TRACE(std::to_string(file.size()) + " bytes, count line " + file.substr(0, file.find('\n')));
        kit::check(DOVAK222, solves("a row at a chunk's edge", file, kit::model(values)));
        if (HasFailure())
            return;
    }
}

#ifndef _WIN32
// Runs the solver on a row file that is a pipe, fed the row of these values
// as the solver reads it, and checks dovak.out against the model.
void solve_from_a_pipe(const std::string &values)
{
    const std::string in = row(values);
    kit::Scratch s;
    const fs::path &dir = s.dir;
    fs::path fifo = dir / "dovak3.in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN); // a reader that stops early fails the write, not the test
    bool fed = false;
    std::thread feed([&] {
        // Opened without blocking, as the reader may never come: then the
        // feeder gives up once the run is long over.
        int fd = -1;
        for (int tries = 0; fd == -1 && tries < 6000; ++tries)
            if ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) == -1)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd == -1)
            return;
        fcntl(fd, F_SETFL, 0);
        std::size_t at = 0;
        for (ssize_t w; at < in.size() && (w = write(fd, in.data() + at, in.size() - at)) > 0;)
            at += static_cast<std::size_t>(w);
        fed = at == in.size();
        close(fd);
    });
    kit::Result r = kit::run(DOVAK222, dir);
    feed.join();
    EXPECT_TRUE(fed);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string want = kit::model(values), got = kit::slurp(dir / "dovak.out");
    EXPECT_TRUE(want == got) << kit::difference(want, got);
}
#endif

#ifdef __linux__
// The old output's last close is left to a process of the program's own,
// which may live on after it. It keeps nothing of its caller's open: while
// it waits for the program, held here before it lets the file go, it holds
// the old output and its pipe alone, not the standard streams or another
// descriptor the caller handed down. It then ends once the program has.
TEST(Solver, OldOutputsLastCloseHoldsNothingOfTheCaller)
{
    if (kit::emulated())
        GTEST_SKIP() << "an emulator starts no process that shares the program's memory";
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a program under ThreadSanitizer closes its old output itself";
#endif
#endif
    kit::Scratch s;
    kit::spill_file(s.dir / "dovak3.in", "3\n1 0 1 ");
    kit::spill_file(s.dir / "dovak.out", "an earlier output\n");
    int caller[2];
    ASSERT_EQ(pipe(caller), 0);
    // The closer is the program's child: once the program has ended, this
    // process is its parent, and so can wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string prog = fs::absolute(DOVAK222).string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(s.dir.c_str()) != 0 || dup2(caller[1], 1) == -1 || dup2(caller[1], 2) == -1 || dup2(caller[1], 5) == -1)
            _exit(126);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(125);
        execl(prog.c_str(), prog.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(caller[1]);
    int st;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    if (WIFEXITED(st) && WEXITSTATUS(st) == 125)
        GTEST_SKIP() << "cannot trace the program here";
    ASSERT_TRUE(WIFSTOPPED(st)) << st; // at its start
    ASSERT_EQ(ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEFORK | PTRACE_O_EXITKILL), 0);
    ASSERT_EQ(ptrace(PTRACE_CONT, pid, nullptr, nullptr), 0);
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // A clone whose end is signalled as a process's is a fork to the tracer.
    ASSERT_EQ(st >> 8, SIGTRAP | (PTRACE_EVENT_FORK << 8)) << "the program started no process for its old output: " << st;
    unsigned long closer = 0;
    ASSERT_EQ(ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &closer), 0);
    const auto cpid = static_cast<pid_t>(closer);
    ASSERT_EQ(waitpid(cpid, &st, __WALL), cpid); // traced from its start, too
    ASSERT_EQ(ptrace(PTRACE_DETACH, cpid, nullptr, nullptr), 0);
    const fs::path fds = "/proc/" + std::to_string(cpid) + "/fd";
    std::vector<std::string> held;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);;) {
        held.clear();
        for (const auto &e : fs::directory_iterator(fds)) {
            std::error_code gone; // closed as it is looked at
            if (const fs::path to = fs::read_symlink(e.path(), gone); !gone)
                held.push_back(to.string());
        }
        std::sort(held.begin(), held.end());
        if (held.size() <= 2 || std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(held.size(), 2u) << ::testing::PrintToString(held);
    EXPECT_TRUE(held[0].find("/work/dovak.out.") != std::string::npos && held[0].ends_with(".tmp (deleted)")) << held[0];
    EXPECT_TRUE(held[1].starts_with("pipe:")) << held[1];
    ASSERT_EQ(ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    ASSERT_EQ(waitpid(cpid, &st, 0), cpid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    char c;
    EXPECT_EQ(read(caller[0], &c, 1), 0); // nothing written, and no writer left
    close(caller[0]);
    EXPECT_EQ(kit::slurp(s.dir / "dovak.out"), "1 2 3 \n\n\n\n\n\n\n\n\n");
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(s.dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dovak.out", "dovak3.in"}));
}
#endif

// A row file that is a pipe has no size to plan the runs by, so they grow
// as the row is read: from room for 4096 blocks, moved three times over for
// the 30000 of this row, and none of them lost on the way.
TEST(Solver, ReadsARowFromAPipe)
{
#ifdef _WIN32
    GTEST_SKIP() << "no named pipe in a folder on Windows";
#else
    std::mt19937 pick(20261224);
    std::string values;
    char k = '1';
    for (int i = 0; i < 45000; ++i) {
        if (pick() % 3 != 0)
            k = k == '1' ? '0' : '1';
        values += k;
    }
    solve_from_a_pipe(values);
#endif
}

// Grown past 8 MiB, where they are given the hint for 2 MiB pages, the runs
// still grow: 1100000 blocks move them to room for 2^21.
TEST(Solver, ReadsAMillionBlocksFromAPipe)
{
#ifdef _WIN32
    GTEST_SKIP() << "no named pipe in a folder on Windows";
#else
    solve_from_a_pipe(alternating(1100000));
#endif
}

} // namespace
