// dovak_helper's own ran() and sj(), fed with fixed draws in place of the
// standard generator's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<int> draws; // what the generator will return, in order
std::size_t drawn;      // how many of them the program took
bool real_draws;        // take std::rand() instead

int replay()
{
    if (real_draws)
        return std::rand();
    if (drawn == draws.size())
        throw std::out_of_range("the program drew more than it was given");
    return draws[drawn++];
}

void give(std::vector<int> d)
{
    draws = std::move(d);
    drawn = 0;
    real_draws = false;
}

} // namespace

#define DOVAK_HELPER_RAND replay
#define main dovak_helper_main
#include "dovak_helper.cpp"
#undef main

namespace {

std::string row_of_sj()
{
    sj();
    return text;
}

struct Ran {
    std::vector<int> draws;
    std::int64_t l, r, want;
};

TEST(HelperDraws, Ran)
{
    const Ran table[] = {
        {{5, 0, 0}, 1, 20000, 6},          // the count 1 + 5 mod 20000
        {{1, 0, 0}, 0, 1, 1},              // the starting kind
        {{3, 2, 5}, 0, 3, 1},              // 3 + 2 * 5 = 13: the first draw is the addend
        {{0, 0, 0}, 1, 20000, 1},          // the smallest count
        {{19999, 0, 0}, 1, 20000, 20000},  // the largest count
        {{0, 4, 5000}, 1, 20000, 1},       // 20000 mod 20000 = 0
        {{32767, 32767, 32767}, 1, 20000, 9057}, // the largest s, 1073709056, does not overflow
        {{0x7fffffff, 0x8003, 1}, 0, 1 << 20, 32767 + 3}, // wider draws keep their low 15 bits
    };
    for (const Ran &t : table) {
        give(t.draws);
        EXPECT_EQ(ran(t.l, t.r), t.want) << "draws " << t.draws[0] << ", " << t.draws[1] << ", " << t.draws[2];
        EXPECT_EQ(drawn, 3u) << "every call takes exactly three draws";
    }
}

// A row file as count, the platform's line end, then values.
struct Sj {
    const char *name;
    std::vector<int> draws;
    std::string count, values;
};

TEST(HelperDraws, WholeFiles)
{
    const Sj table[] = {
        {"flip before the only item", {0, 0, 0, 1, 0, 0, 1, 0, 0}, "1", "0 "},
        {"flip before the first item only", {1, 0, 0, 0, 0, 0, 5, 0, 0, 2, 0, 0}, "2", "1 1 "},
        {"count 6 from draws 5, 0, 0", {5, 0, 0, 1, 0, 0, 3, 2, 5, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 1, 2, 4, 0, 0},
         "6", "0 0 1 1 0 0 "},
    };
    for (const Sj &t : table) {
        give(t.draws);
        EXPECT_EQ(row_of_sj(), t.count + kit::eol + t.values) << t.name;
        EXPECT_EQ(drawn, t.draws.size()) << t.name << ": 3 + 3 + 3n draws";
    }
}

// The kind flips before about one item in four. With over 10^6 items the
// share strays from 1/4 by more than 0.005 far less than once in 10^9 runs.
TEST(HelperDraws, ShareOfFlips)
{
    std::srand(20261222);
    real_draws = true;
    long items = 0, flips = 0;
    while (items < 1000000) {
        std::string t = row_of_sj();
        std::size_t at = t.find('\n') + 1;
        for (std::size_t i = at + 2; i < t.size(); i += 2, ++items)
            flips += t[i] != t[i - 2];
    }
    real_draws = false;
    EXPECT_NEAR(static_cast<double>(flips) / static_cast<double>(items), 0.25, 0.005);
}

} // namespace
