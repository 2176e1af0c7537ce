// dovak_helper run as a user runs it: the row file it writes, and dovak222
// reading that row.
#include "generated_row.hpp"
#include "harness.hpp"
#include "solver_model.hpp"

#include <gtest/gtest.h>

#include <filesystem>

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
    fs::path box = kit::scratch(), dir = box / "work";
    fs::create_directory(dir);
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
    fs::remove_all(box);
}

// Standard output is where the row is written; started without it, the
// generator still writes its row.
TEST(Generator, WritesARowWithStandardOutputClosed)
{
#ifdef _WIN32
    GTEST_SKIP() << "no closed standard streams on Windows";
#endif
    fs::path box = kit::scratch(), dir = box / "work";
    fs::create_directory(dir);
    kit::Result r = kit::run(DOVAK_HELPER, dir, {.closed = 1});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string values;
    EXPECT_TRUE(parse_row(kit::text_of(dir / "dovak.in"), values));
    fs::remove_all(box);
}

// The seed is the time in seconds, so two runs in one second write one row.
// A pair of runs can straddle a second; three pairs in a row cannot.
TEST(Generator, SameSecondSameRow)
{
    fs::path box = kit::scratch(), one = box / "one", two = box / "two";
    fs::create_directory(one);
    fs::create_directory(two);
    bool same = false;
    for (int pair = 0; pair < 3 && !same; ++pair) {
        ASSERT_EQ(kit::run(DOVAK_HELPER, one).status, 0);
        ASSERT_EQ(kit::run(DOVAK_HELPER, two).status, 0);
        same = kit::slurp(one / "dovak.in") == kit::slurp(two / "dovak.in");
    }
    EXPECT_TRUE(same);
    fs::remove_all(box);
}

class GeneratorFaults : public ::testing::TestWithParam<kit::Case> {};

TEST_P(GeneratorFaults, Table) { kit::check(DOVAK_HELPER, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Rows, GeneratorFaults,
    ::testing::Values(kit::Case{"full disk", {kit::link("dovak.in", "/dev/full")}, {}, 1,
                                "dovak_helper: cannot write dovak.in: No space left on device\n"},
                      kit::Case{"dovak.in is a directory", {kit::dir("dovak.in")}, {}, 1,
                                "dovak_helper: cannot open dovak.in: .+\n"},
                      kit::Case{.name = "folder not writable",
                                .want = {kit::none("dovak.in")},
                                .status = 1,
                                .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
                                .unprivileged_in = 0555},
                      kit::Case{.name = "old row read-only",
                                .given = {kit::with_mode(kit::file("dovak.in", "1\n1 "), 0444)},
                                .status = 1,
                                .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
                                .unprivileged_in = 0755},
                      // With standard output closed the reasons stay the system's own.
                      kit::with_closed({"standard output closed, dovak.in a directory", {kit::dir("dovak.in")}, {},
                                        1, "dovak_helper: cannot open dovak.in: Is a directory\n"},
                                       1),
                      kit::with_closed({.name = "standard output closed, folder not writable",
                                        .want = {kit::none("dovak.in")},
                                        .status = 1,
                                        .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
                                        .unprivileged_in = 0555},
                                       1)),
    [](const auto &info) { return kit::test_name(info.param.name); });

} // namespace
