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
TEST(GeneratorFaults, WritesARowWithStandardOutputClosed)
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

// An earlier dovak.in past 2 GiB, as a 32-bit system's files are only when
// asked for, is replaced all the same.
TEST(Generator, ReplacesAnEarlierRowOf3GiB)
{
    fs::path box = kit::scratch(), dir = box / "work";
    fs::create_directory(dir);
    kit::spill_file(dir / "dovak.in", "1\n1 ");
    fs::resize_file(dir / "dovak.in", 3ull << 30);
    kit::Result r = kit::run(DOVAK_HELPER, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_LT(fs::file_size(dir / "dovak.in"), 100000u);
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

// The old row is replaced, and keeps its mode; or written through in place
// where it is a link or has a second name, or where its folder may not be
// written.
TEST(Generator, KeepsWhatAnInPlaceWriteKeeps)
{
    struct setup {
        const char *name;
        std::vector<kit::Entry> given;
        std::vector<const char *> rows; // names that must then hold the new row
        int mode = -1;                  // dovak.in's mode, then
        int unprivileged_in = -1;
    };
    const std::string old = "1\n1 ";
    const setup setups[] = {
        {"mode kept", {kit::with_mode(kit::file("dovak.in", old), 0640)}, {"dovak.in"}, 0640},
        {"a link", {kit::file("real.in", old), kit::link("dovak.in", "real.in")}, {"real.in"}},
        {"a second name", {kit::file("dovak.in", old), kit::hard_link("other.in", "dovak.in")}, {"dovak.in", "other.in"}},
        {"folder not writable", {kit::with_mode(kit::file("dovak.in", old), 0666)}, {"dovak.in"}, -1, 0555},
    };
    for (const setup &s : setups) {
        SCOPED_TRACE(s.name);
#ifdef _WIN32
        if (s.unprivileged_in != -1 || s.mode != -1 || s.given.back().kind == kit::Entry::link)
            continue; // no permission bits, nor symbolic links, for a Windows program
#endif
        fs::path box = kit::scratch(), dir = box / "work";
        fs::create_directory(dir);
        for (const kit::Entry &e : s.given) {
            if (e.kind == kit::Entry::link)
                fs::create_symlink(e.text.str(), dir / e.name);
            else if (e.kind == kit::Entry::hard_link)
                fs::create_hard_link(dir / e.text.str(), dir / e.name);
            else
                kit::spill_file(dir / e.name, e.text);
            if (e.mode != -1)
                fs::permissions(dir / e.name, static_cast<fs::perms>(e.mode));
        }
        if (s.unprivileged_in != -1) {
            fs::permissions(box, fs::perms(0755));
            fs::permissions(dir, static_cast<fs::perms>(s.unprivileged_in));
        }
        kit::Result r = kit::run(DOVAK_HELPER, dir, {.unprivileged = s.unprivileged_in != -1});
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string values;
        for (const char *name : s.rows)
            EXPECT_TRUE(parse_row(kit::text_of(dir / name), values)) << name;
        if (s.given.back().kind == kit::Entry::link) {
            EXPECT_TRUE(fs::is_symlink(dir / "dovak.in"));
        }
        if (s.mode != -1) {
            EXPECT_EQ(static_cast<int>(fs::status(dir / "dovak.in").permissions() & fs::perms::mask), s.mode);
        }
        std::size_t names = 0;
        for ([[maybe_unused]] const auto &f : fs::directory_iterator(dir))
            ++names;
        EXPECT_EQ(names, s.given.size()) << "a file was left beside the row";
        fs::remove_all(box);
    }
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
         {kept(), kit::argument_cases("dovak_helper", {kit::file("dovak.in", "1\n1 ")}, {"dovak.in"})})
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
