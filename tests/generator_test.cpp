// dovak_helper run as a user runs it: the row file it writes, and dovak222
// reading that row.
#include "generated_row.hpp"
#include "harness.hpp"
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

// Rows of a new row, random: the file must hold a row the generator may
// write. The old row is none, so that a file left as it was shows.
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
        // The old row is replaced and keeps its mode; or written through in
        // place where it is a link or has a second name, or where its
        // folder may not be written.
        {.name = "the old row's mode kept",
         .given = {kit::with_mode(kit::file("dovak.in", old), 0640)},
         .want = {kit::with_mode(kit::row("dovak.in"), 0640)}},
        {.name = "dovak.in a link, the file it names written",
         .given = {kit::file("real.in", old), kit::link("dovak.in", "real.in")},
         .want = {kit::link("dovak.in", "real.in"), kit::row("real.in")}},
        {.name = "dovak.in of two names, both written",
         .given = {kit::file("dovak.in", old), kit::hard_link("other.in", "dovak.in")},
         .want = {kit::row("dovak.in"), kit::row("other.in")}},
        {.name = "folder not writable, the old row written in place",
         .given = {kit::with_mode(kit::file("dovak.in", old), 0666)},
         .want = {kit::row("dovak.in")},
         .unprivileged_in = 0555},
    };
}

const std::string too_large = "dovak_helper: cannot write dovak.in: File too large\n";

kit::Entry old_row() { return kit::file("dovak.in", "1\n1 "); }

// Past a file-size limit, or at a signal before the new row is in place,
// the old row is kept, or there is none, and nothing is left beside it.
std::vector<kit::Case> kept()
{
    std::vector<kit::Case> t = {
        // Two bytes: less than any row.
        kit::with_file_limit({"past the file-size limit", {old_row()}, {}, 1, too_large}, 2),
        kit::with_file_limit({"past the file-size limit, no old row", {}, {kit::none("dovak.in")}, 1, too_large}, 2),
        {.name = "past the file-size limit, SIGXFSZ not ignored",
         .given = {old_row()},
         .status = 1,
         .err = too_large,
         .file_bytes = 2,
         .xfsz_default = true},
        {.name = "old row read-only, folder writable",
         .given = {kit::with_mode(old_row(), 0444)},
         .status = 1,
         .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
         .unprivileged_in = 0777},
    };
#ifndef _WIN32
    using S = kit::Stop;
    const std::pair<const char *, S> moments[] = {
        {"SIGKILL at the write", {S::at_write, SIGKILL, 0}},
        {"SIGTERM at the write", {S::at_write, SIGTERM, 0}},
        {"SIGKILL as the new row is named", {S::at_link, SIGKILL, 0}},
        {"SIGTERM as the new row is named", {S::at_link, SIGTERM, 0}},
        {"SIGINT as the new row is named", {S::at_link, SIGINT, 0}},
    };
    t.push_back(kit::without_unnamed_files({.name = "SIGTERM at the write",
                                            .given = {old_row()},
                                            .status = 128 + SIGTERM,
                                            .stop = {S::at_write, SIGTERM, 0}}));
    t.push_back(kit::without_unnamed_files({.name = "SIGTERM at the write, no old row",
                                            .want = {kit::none("dovak.in")},
                                            .status = 128 + SIGTERM,
                                            .stop = {S::at_write, SIGTERM, 0}}));
    t.push_back(kit::without_unnamed_files(kit::with_file_limit({"past the file-size limit", {old_row()}, {}, 1, too_large}, 2)));
    // A disk that fails as a row written in place is emptied, or as the
    // new row's file is closed, as a network file system's close reports
    // a write it could not finish.
    t.push_back(kit::with_refusal({.name = "dovak.in a link, the disk failing as it is emptied",
                                   .given = {kit::file("real.in", "1\n1 "), kit::link("dovak.in", "real.in")},
                                   .want = {kit::link("dovak.in", "real.in")},
                                   .status = 1,
                                   .err = "dovak_helper: cannot write dovak.in: Input/output error\n"},
                                  kit::Refusal::truncate, EIO));
    // A network file system that cannot say what the new row's file is,
    // nor the old one's, written in place.
    t.push_back({.name = "the new row's file unknown",
                 .given = {old_row()},
                 .status = 1,
                 .err = "dovak_helper: cannot open dovak.in: Input/output error\n",
                 .stop = {.at = S::at_stat, .error = EIO}});
    t.push_back({.name = "dovak.in a link to a file that cannot be looked at",
                 .given = {kit::file("real.in", "1\n1 "), kit::link("dovak.in", "real.in")},
                 .want = {kit::link("dovak.in", "real.in")},
                 .status = 1,
                 .err = "dovak_helper: cannot write dovak.in: Input/output error\n",
                 .stop = {.at = S::at_stat, .error = EIO}});
    t.push_back({.name = "the close fails, no old row",
                 .want = {kit::none("dovak.in")},
                 .status = 1,
                 .err = "dovak_helper: cannot write dovak.in: Input/output error\n",
                 .stop = {.at = S::at_close, .error = EIO}});
    t.push_back({.name = "the close fails, old row",
                 .given = {old_row()},
                 .status = 1,
                 .err = "dovak_helper: cannot write dovak.in: Input/output error\n",
                 .stop = {.at = S::at_close, .error = EIO}});
    for (const auto &[name, stop] : moments) {
        t.push_back({.name = name, .given = {old_row()}, .status = 128 + stop.signal, .stop = stop});
        // With no old row, the link that names the new one puts it in
        // place: only SIGKILL comes before it.
        if (stop.at != S::at_link || stop.signal == SIGKILL)
            t.push_back({.name = std::string(name) + ", no old row",
                         .want = {kit::none("dovak.in")},
                         .status = 128 + stop.signal,
                         .stop = stop});
    }
#endif
    return t;
}
std::vector<kit::Case> cases()
{
    std::vector<kit::Case> t = {
        {"full disk", {kit::link("dovak.in", "/dev/full")}, {}, 1,
         "dovak_helper: cannot write dovak.in: No space left on device\n"},
        {"dovak.in is a directory", {kit::dir("dovak.in")}, {}, 1, "dovak_helper: cannot open dovak.in: .+\n"},
        {.name = "folder not writable",
         .want = {kit::none("dovak.in")},
         .status = 1,
         .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
         .unprivileged_in = 0555},
        {.name = "old row read-only",
         .given = {kit::with_mode(kit::file("dovak.in", "1\n1 "), 0444)},
         .status = 1,
         .err = "dovak_helper: cannot open dovak.in: Permission denied\n",
         .unprivileged_in = 0755},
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
         {written(), kept(), kit::argument_cases("dovak_helper", {kit::file("dovak.in", "1\n1 ")}, {"dovak.in"})})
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
