// dovak_helper run as a user runs it: the row file it writes, and dovak222
// reading that row.
#include "harness.hpp"
#include "solver_model.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The values of a row file, or a failure if it is not one the generator may
// write: a count from 1 to 20000, a line end, that many values each 0 or 1
// followed by one space, and nothing more.
testing::AssertionResult parse_row(const std::string &text, std::string &values)
{
    std::size_t eol = text.find('\n');
    std::string count = text.substr(0, eol);
    if (eol == std::string::npos || count.empty() || count.size() > 5 || count[0] == '0' ||
        count.find_first_not_of("0123456789") != std::string::npos)
        return testing::AssertionFailure() << "no count line: " << text.substr(0, 40);
    values.clear();
    for (std::size_t i = eol + 1; i < text.size(); i += 2) {
        if ((text[i] != '0' && text[i] != '1') || i + 1 == text.size() || text[i + 1] != ' ')
            return testing::AssertionFailure() << "not a value and a space at byte " << i;
        values += text[i];
    }
    long n = std::stol(count);
    if (n > 20000 || static_cast<long>(values.size()) != n)
        return testing::AssertionFailure() << "count " << n << " for " << values.size() << " values";
    return testing::AssertionSuccess();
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
    kit::Result r = kit::run(DOVAK_HELPER, dir, {false, 0, 0, 1});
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
                      kit::Case{"folder not writable", {}, {kit::none("dovak.in")}, 1,
                                "dovak_helper: cannot open dovak.in: Permission denied\n", 0555},
                      kit::Case{"old row read-only", {kit::with_mode(kit::file("dovak.in", "1\n1 "), 0444)}, {}, 1,
                                "dovak_helper: cannot open dovak.in: Permission denied\n", 0755},
                      // With standard output closed the reasons stay the system's own.
                      kit::with_closed({"standard output closed, dovak.in a directory", {kit::dir("dovak.in")}, {},
                                        1, "dovak_helper: cannot open dovak.in: Is a directory\n"},
                                       1),
                      kit::with_closed({"standard output closed, folder not writable", {}, {kit::none("dovak.in")}, 1,
                                        "dovak_helper: cannot open dovak.in: Permission denied\n", 0555},
                                       1)),
    [](const auto &info) { return kit::test_name(info.param.name); });

} // namespace
