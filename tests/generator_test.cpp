// dovak_helper run as a user runs it: the row file it writes, and dovak222
// reading that row.
#include "generated_row.hpp"
#include "harness.hpp"
#include "replacement.hpp"
#include "solver_model.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The values of a row file, or a failure if it is not one the generator may
// write.
testing::AssertionResult parse_row(const std::string &text, std::string &values)
{
    std::string why;
    if (kit::generated_row(text, values, why))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << why;
}

TEST(Generator, WritesARowThatTheSolverReads)
{
    kit::Scratch s;
    const fs::path &dir = s.dir;
    kit::Result r = kit::run(DOVAK_HELPER, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string row = kit::text_of(dir / "dovak.in"), values;
    ASSERT_TRUE(parse_row(row, values));

    fs::rename(dir / "dovak.in", dir / "dovak3.in");
    r = kit::run(DOVAK222, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = kit::model(values), got = kit::text_of(dir / "dovak.out");
    EXPECT_TRUE(want == got) << kit::difference(want, got);
}

// The seed is the time in seconds, so two runs in one second write one row.
// A pair of runs can straddle a second; three pairs in a row cannot.
TEST(Generator, SameSecondSameRow)
{
    kit::Scratch s;
    const fs::path one = s.box / "one", two = s.box / "two";
    fs::create_directory(one);
    fs::create_directory(two);
    bool same = false;
    for (int pair = 0; pair < 3 && !same; ++pair) {
        ASSERT_EQ(kit::run(DOVAK_HELPER, one).status, 0);
        ASSERT_EQ(kit::run(DOVAK_HELPER, two).status, 0);
        same = kit::slurp(one / "dovak.in") == kit::slurp(two / "dovak.in");
    }
    EXPECT_TRUE(same);
}

// Six runs at once in one folder, ten times over: each succeeds, and they
// leave one whole row and nothing beside it, with an old row and without.
// On Windows the moves of one run's output refuse another's for a moment.
TEST(GeneratorFaults, SixAtOnceInOneFolder)
{
    kit::Scratch s;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 5)
            fs::remove(s.dir / "dovak.in");
        std::vector<int> status = kit::run_at_once(DOVAK_HELPER, s.dir, 6);
        for (std::size_t i = 0; i < status.size(); ++i)
            EXPECT_EQ(status[i], 0) << kit::slurp(s.box / ("stderr-" + std::to_string(i)));
        std::string values;
        EXPECT_TRUE(parse_row(kit::text_of(s.dir / "dovak.in"), values));
        std::size_t names = 0;
        for ([[maybe_unused]] const auto &f : fs::directory_iterator(s.dir))
            ++names;
        EXPECT_EQ(names, 1u) << "a file was left beside the row";
        if (HasFailure())
            return;
    }
}

// The row of a seed, run in a fresh folder of box.
std::string row_of_seed(const fs::path &box, const std::string &seed)
{
    static int runs = 0;
    fs::path dir = box / ("seed-" + std::to_string(++runs));
    fs::create_directory(dir);
    kit::Result r = kit::run(DOVAK_HELPER, dir, {.args = {"--seed", seed}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return kit::slurp(dir / "dovak.in");
}

// --seed S writes the row of a run whose clock read S: a run on the clock,
// between two readings of it, wrote the row of one of the seconds between
// them, whatever the run took.
TEST(Generator, SeedIsTheClock)
{
    kit::Scratch s;
    const std::time_t before = std::time(nullptr);
    kit::Result r = kit::run(DOVAK_HELPER, s.dir);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string row = kit::slurp(s.dir / "dovak.in");
    std::string values;
    ASSERT_TRUE(parse_row(kit::text_of(s.dir / "dovak.in"), values));
    int matched = 0;
    for (std::time_t t = before; t <= after; ++t)
        matched += row_of_seed(s.box, std::to_string(t)) == row;
    EXPECT_EQ(matched, 1) << "seconds " << before << " to " << after;
}

// A seed gives the same row every time, and another seed another row; only
// its low 32 bits seed the generator, as the clock's do, so seeds 2^32 apart
// give the same row, and a seed below zero is the clock before 1970.
TEST(Generator, SeedsAndTheirRows)
{
    kit::Scratch s;
    const std::string five = row_of_seed(s.box, "5");
    EXPECT_EQ(row_of_seed(s.box, "5"), five);
    EXPECT_EQ(row_of_seed(s.box, "-0005"), row_of_seed(s.box, "-5"));
    EXPECT_NE(row_of_seed(s.box, "6"), five);
    EXPECT_EQ(row_of_seed(s.box, "4294967301"), five);  // 2^32 + 5
    EXPECT_EQ(row_of_seed(s.box, "-4294967291"), five); // 5 - 2^32
    EXPECT_EQ(row_of_seed(s.box, "-1"), row_of_seed(s.box, "4294967295"));
    EXPECT_EQ(row_of_seed(s.box, "9223372036854775807"), row_of_seed(s.box, "4294967295")); // 2^63 - 1
    EXPECT_EQ(row_of_seed(s.box, "-9223372036854775808"), row_of_seed(s.box, "0"));        // -2^63
}

// Rows of a new row, random: the file must hold a row the generator may
// write. The old row is none, so that a file left as it was shows. The
// replacement's own rows are in its table (replacement.cpp).
std::vector<kit::Case> written()
{
    const std::string old = "an earlier row\n";
    return {
        // Standard output is where the row is written; started without it,
        // the generator still writes its row.
        kit::with_closed({.name = "standard output closed", .want = {kit::row("dovak.in")}}, 1),
        // Past 2 GiB, as a 32-bit system's files are only when asked for.
        {.name = "an earlier row of 3 GiB",
         .given = {kit::with_size(kit::file("dovak.in", old), 3ull << 30)},
         .want = {kit::row("dovak.in")}},
    };
}

// A network file system that cannot say what the old row's file is, or
// what the file written in place is. The replacement's own rows are in its
// table (replacement.cpp).
std::vector<kit::Case> unknown()
{
#ifdef _WIN32
    return {}; // no system calls to stop at
#else
    using S = kit::Stop;
    return {
        {.name = "the old row's file unknown",
         .given = {kit::file("dovak.in", "1\n1 ")},
         .status = 1,
         .err = "dovak_helper: cannot open dovak.in: Input/output error\n",
         .how = {.stop = {.at = S::at_stat, .error = EIO}}},
        {.name = "dovak.in a link to a file that cannot be looked at",
         .given = {kit::file("real.in", "1\n1 "), kit::link("dovak.in", "real.in")},
         .want = {kit::link("dovak.in", "real.in")},
         .status = 1,
         .err = "dovak_helper: cannot write dovak.in: Input/output error\n",
         .how = {.stop = {.at = S::at_stat, .error = EIO}}},
    };
#endif
}
// An earlier row, which a refused command line leaves as it was.
kit::Entry old_row() { return kit::file("dovak.in", "1\n1 "); }

// Seeds refused as bad arguments are: exit status 2, one line, and the old
// row kept.
std::vector<kit::Case> bad_seeds()
{
    const std::string hint = " \\(try 'dovak_helper --help'\\)\n";
    const std::string none = "dovak_helper: bad --seed: no number after it" + hint,
                      nan = "dovak_helper: bad --seed: not a whole number" + hint,
                      far = "dovak_helper: bad --seed: past the clock's range" + hint;
    const std::pair<std::vector<std::string>, std::string> given[] = {
        {{"--seed"}, none},
        {{"--help", "--seed"}, none},
        {{"--seed", ""}, nan},
        {{"--seed", "x"}, nan},
        {{"--seed", "12x"}, nan},
        {{"--seed", "+5"}, nan},
        {{"--seed", " 5"}, nan},
        {{"--seed", "1.5"}, nan},
        {{"--seed", "0x10"}, nan},
        {{"--seed", "--help"}, nan},
        {{"--seed", "9223372036854775808"}, far},
        {{"--seed", "-9223372036854775809"}, far},
        {{"--seed", std::string(40, '9')}, far},
        {{"--seed", "5", "--seed", "x"}, nan},
    };
    std::vector<kit::Case> t;
    for (const auto &[args, err] : given) {
        std::string name = "bad seed " + std::to_string(t.size() + 1) + ":";
        for (const std::string &a : args)
            name += " '" + a + "'";
        t.push_back({.name = name, .given = {old_row()}, .status = 2, .err = err, .how = {.args = args}});
    }
    // What --seed leaves is an argument as any other.
    t.push_back({.name = "--seed then an unknown argument",
                 .given = {old_row()},
                 .status = 2,
                 .err = "dovak_helper: unknown argument '-x' \\(try 'dovak_helper --help'\\)\n",
                 .how = {.args = {"--seed", "5", "-x"}}});
    t.push_back({.name = "--seed then --help",
                 .given = {old_row()},
                 .out = "Usage: dovak_helper [\\s\\S]*--seed S[\\s\\S]*",
                 .how = {.args = {"--seed", "5", "--help"}}});
    t.push_back({.name = "--version then --seed",
                 .given = {old_row()},
                 .out = "dovak_helper \\(dovak kit\\) .*\n",
                 .how = {.args = {"--version", "--seed", "5"}}});
    // Good seeds write a row, whatever the clock's value.
    for (const char *seed : {"0", "-1", "9223372036854775807", "-9223372036854775808"})
        t.push_back({.name = std::string("--seed ") + seed,
                     .given = {old_row()},
                     .want = {kit::row("dovak.in")},
                     .how = {.args = {"--seed", seed}}});
    return t;
}

std::vector<kit::Case> cases()
{
    std::vector<kit::Case> t = {
        // With standard output closed the reasons stay the system's own.
        kit::with_closed({"standard output closed, dovak.in a directory", {kit::dir("dovak.in")}, {}, 1,
                          "dovak_helper: cannot open dovak.in: Is a directory\n"},
                         1),
        kit::with_closed({.name = "standard output closed, folder not writable",
                          .want = {kit::none("dovak.in")},
                          .status = 1,
                          .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
                          .unprivileged_in = 0555},
                         1),
        // A closed stream that cannot be put on /dev/null, as in a bare
        // chroot, is said before any file is touched.
        {.name = "standard input closed, no /dev/null",
         .given = {kit::file("dovak.in", "1\n1 ")},
         .status = 1,
         .err = "dovak_helper: cannot open /dev/null: No such file or directory\n",
         .how = {.closed = 0, .no_dev = true}},
    };
    for (const std::vector<kit::Case> &more :
         {written(), unknown(), bad_seeds(), kit::replacement_cases(kit::generator()),
          kit::argument_cases("dovak_helper", {kit::file("dovak.in", "1\n1 ")}, {"dovak.in"})})
        t.insert(t.end(), more.begin(), more.end());
    return t;
}

class Generator : public ::testing::TestWithParam<kit::Case> {};

TEST_P(Generator, Table) { kit::check(DOVAK_HELPER, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, Generator, ::testing::ValuesIn(kit::faults_of(cases(), false)),
                         [](const auto &info) { return kit::test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, Generator, ::testing::ValuesIn(kit::faults_of(cases(), true)),
                         [](const auto &info) { return kit::test_name(info.param.name); });

// The README and the manual page give the same messages, and the table's
// rows see each of them; the manual page, the README and the changelog give
// the kit's version.
TEST(Generator, WordsMatchTheProgram)
{
    kit::check_messages("dovak_helper", cases(), {});
    kit::check_version_words("dovak_helper");
}

} // namespace
