// dovak_helper run as a user runs it: the row file it writes, and dovak222
// reading that row.
#include "generated_row.hpp"
#include "harness.hpp"
#include "replacement.hpp"
#include "solver_model.hpp"

#include <gtest/gtest.h>

#include <csignal>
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
         .stop = {.at = S::at_stat, .error = EIO}},
        {.name = "dovak.in a link to a file that cannot be looked at",
         .given = {kit::file("real.in", "1\n1 "), kit::link("dovak.in", "real.in")},
         .want = {kit::link("dovak.in", "real.in")},
         .status = 1,
         .err = "dovak_helper: cannot write dovak.in: Input/output error\n",
         .stop = {.at = S::at_stat, .error = EIO}},
    };
#endif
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
         .closed = 0,
         .no_dev = true},
    };
    for (const std::vector<kit::Case> &more :
         {written(), unknown(), kit::replacement_cases(kit::generator()), kit::argument_cases("dovak_helper", {kit::file("dovak.in", "1\n1 ")}, {"dovak.in"})})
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
