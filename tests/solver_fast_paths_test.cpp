// dovak222's fast paths against plain forms of the same work: the change
// finders, the word one and, where the build has SSE2, the vector one,
// against a plain loop over the items, on random 64-byte windows of
// separators and values with a carriage return, a line feed, the byte 0x1A
// or the byte 0xFF at every offset, and either kind before; and the tidy
// pass's table, and the pass that uses it, against the merge rule.
#include <gtest/gtest.h>

#include <random>

#define main dovak222_main
#include "dovak222.cpp"
#undef main

namespace {

// The plain form: item k's value is byte 2k + 1; a carriage return anywhere
// among the 64 bytes is the finders' to refuse.
bool plain_changes(const unsigned char *p, unsigned char before, std::uint32_t &moved)
{
    for (int i = 0; i < 64; ++i)
        if (p[i] == '\r')
            return false;
    moved = 0;
    for (int k = 0; k < 32; ++k)
        moved |= std::uint32_t{p[2 * k + 1] != (k == 0 ? before : p[2 * k - 1])} << k;
    return true;
}

using finder = bool (*)(const unsigned char *, unsigned char, std::uint32_t &);

TEST(SolverChanges, EachFinderMatchesAPlainLoop)
{
    std::vector<std::pair<const char *, finder>> finders = {{"words", changes_words}};
#ifdef DOVAK222_SSE2
    finders.push_back({"sse2", changes_sse2});
#endif
    std::mt19937 pick(20261224);
    const unsigned char odd[] = {'\r', '\n', 0x1a, 0xff};
    const unsigned char common[] = {'0', '1', ' ', '0', '1', '2'};
    for (int trial = 0; trial < 20000; ++trial) {
        unsigned char w[64];
        // A row's own bytes, runs of a kind or mixed, with now and then a
        // byte of any value.
        const int flip = 1 + static_cast<int>(pick() % 8);
        unsigned char kind = '0' + pick() % 2;
        for (int i = 0; i < 64; ++i) {
            if (pick() % flip == 0)
                kind = common[pick() % sizeof common];
            w[i] = i % 2 == 0 ? ' ' : kind;
            if (pick() % 64 == 0)
                w[i] = static_cast<unsigned char>(pick());
        }
        // One odd byte at each offset in turn.
        const int at = trial % 65 - 1; // -1: none
        if (at >= 0)
            w[at] = odd[(trial / 65) % sizeof odd];
        for (unsigned char before : {'0', '1'}) {
            std::uint32_t want = 0, got = 0;
            const bool plain = plain_changes(w, before, want);
            for (auto [name, f] : finders) {
                got = 0xdeadbeef;
                ASSERT_EQ(f(w, before, got), plain) << name << ", trial " << trial;
                if (plain) {
                    ASSERT_EQ(got, want) << name << ", trial " << trial << ", odd byte at " << at;
                }
            }
        }
    }
}

// The two forms of the pass, on random lists of blocks, keep the same
// blocks with the same counts.
TEST(SolverTidy, BothFormsTidyAlike)
{
    std::mt19937 pick(20261224);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t count = pick() % 40;
        std::vector<node> blocks(count);
        std::vector<std::uint32_t> kinds(count);
        for (std::size_t i = 0; i < count; ++i) {
            blocks[i] = {static_cast<std::int32_t>(pick() % 3), static_cast<std::uint32_t>(i + 1)};
            kinds[i] = pick() % 2;
        }
        auto tidied = [&](auto t, std::vector<node> &list) {
            t.end = list.data() + 1;
            for (std::size_t i = 0; i < count; ++i)
                t.add(blocks[i], kinds[i]);
            list.resize(static_cast<std::size_t>(t.end - list.data()));
        };
        // Slot 0 is the stand-in before the first block, as in the program.
        std::vector<node> branching(count + 2, node{0, 0}), table(count + 2, node{0, 0});
        tidied(tidy<false>{}, branching);
        tidied(tidy<true>{}, table);
        ASSERT_EQ(branching.size(), table.size()) << "trial " << trial;
        for (std::size_t i = 0; i < branching.size(); ++i) {
            ASSERT_EQ(branching[i].num, table[i].num) << "trial " << trial << ", block " << i;
            ASSERT_EQ(branching[i].first_run, table[i].first_run) << "trial " << trial << ", block " << i;
        }
    }
}

} // namespace
