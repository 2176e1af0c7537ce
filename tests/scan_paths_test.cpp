// mirel0's kernel, every build of it that this CPU runs in every lane type
// that serves the divisor, and the scan that chooses among them, against
// one division per k, on ranges placed where a kernel that steps from one
// remainder to the next can go wrong.
#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include "harness.hpp"
#include "scan_kernels.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

struct Trial {
    std::int64_t n, l, r;
};

constexpr std::int64_t top = INT64_MAX, bottom = INT64_MIN;

// |N| on either side of each lane type's limit, and at the ends.
std::vector<std::int64_t> edge_divisors()
{
    std::vector<std::int64_t> d = {1, 2, 3, 7, top - 1, top, bottom};
    for (std::uint64_t limit : lane_limit)
        if (limit <= static_cast<std::uint64_t>(top))
            for (std::int64_t e : {-1, 0, 1})
                d.push_back(static_cast<std::int64_t>(limit) + e);
    for (std::size_t i = 0, n = d.size(); i < n; ++i)
        if (d[i] != bottom)
            d.push_back(-d[i]);
    return d;
}

// Lengths on either side of one round of each build (every lane of every
// chain) and of two, up to the largest; and a few longer.
std::vector<std::uint64_t> edge_lengths()
{
    std::vector<std::uint64_t> len = {1, 2, 3, 1000, 3001};
    for (std::uint64_t round : {4, 24, 48, 64, 96, 128, 144, 192, 256, 512})
        for (std::uint64_t k : {round - 1, round, round + 1, 2 * round - 1, 2 * round, 2 * round + 1})
            len.push_back(k);
    return len;
}

// Random trials: divisors at the lane limits and at random in each lane
// type's range, of both signs; ranges below zero, above it and across it,
// at both ends of the 64-bit range, of the edge lengths or at random.
std::vector<Trial> trials(std::size_t count)
{
    std::mt19937_64 pick(20261224);
    auto any = [&](std::uint64_t most) { return pick() % most; };
    const auto divisors = edge_divisors();
    const auto lengths = edge_lengths();
    std::vector<Trial> t;
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t n = any(2) ? divisors[any(divisors.size())]
                                : static_cast<std::int64_t>(1 + any(lane_limit[any(4)]));
        if (n > 0 && any(2))
            n = -n;
        const std::uint64_t len = any(3) ? lengths[any(lengths.size())] : 1 + any(1500);
        const auto span = static_cast<std::int64_t>(len - 1);
        std::int64_t l;
        switch (any(5)) {
        case 0: l = -static_cast<std::int64_t>(any(len + 20)); break; // across zero or next to it
        case 1: l = bottom + static_cast<std::int64_t>(any(3)); break;
        case 2: l = top - span - static_cast<std::int64_t>(any(3)); break;
        case 3: l = -span - static_cast<std::int64_t>(any(1u << 20)); break; // below zero
        default: l = static_cast<std::int64_t>(pick() >> 2); break;
        }
        t.push_back({n, l, l > top - span ? top : l + span});
    }
    // The whole 64-bit range's two ends, with every edge divisor.
    for (std::int64_t n : divisors) {
        t.push_back({n, bottom, bottom + 600});
        t.push_back({n, top - 600, top});
    }
    return t;
}

TEST(ScanPaths, EveryKernelMatchesDivision)
{
    for (const kernel_set &set : kernels)
        std::cout << set.name << (set.runs_here() ? ": tested\n" : ": not on this CPU\n");
    for (const Trial &t : trials(30000))
        ASSERT_EQ(kernels_disagree(t.n, t.l, t.r), "");
}

TEST(ScanPaths, ScanMatchesDivision)
{
    for (const Trial &t : trials(10000)) {
        N = t.n, L = t.l, R = t.r, Ans = 0;
        scan();
        ASSERT_EQ(Ans, largest_by_division(t.n, t.l, t.r)) << "N " << t.n << ", L " << t.l << ", R " << t.r;
    }
}

// A range of more than one slice, which scan() hands to the kernel a slice
// at a time, each starting where the last one ended.
TEST(ScanPaths, ScanAcrossSlices)
{
    if (kit::emulated())
        GTEST_SKIP() << "three scans of 2^27 values and more, each checked by division, take minutes under emulation";
    constexpr std::int64_t slice = std::int64_t{1} << 27;
    for (Trial t : {Trial{1000003, 5, 5 + slice}, Trial{-127, -slice - 3, -1}, Trial{32771, -slice - 10, slice + 9}}) {
        N = t.n, L = t.l, R = t.r, Ans = 0;
        scan();
        EXPECT_EQ(Ans, largest_by_division(t.n, t.l, t.r)) << "N " << t.n << ", L " << t.l << ", R " << t.r;
    }
}

// The narrowest lane type that serves each m.
TEST(ScanPaths, LaneForEachDivisor)
{
    struct {
        std::uint64_t m;
        int lane;
    } rows[] = {{1, 0},           {128, 0},           {129, 1},     {32768, 1},
                {32769, 2},       {std::uint64_t{1} << 31, 2}, {(std::uint64_t{1} << 31) + 1, 3},
                {std::uint64_t{1} << 63, 3}};
    for (auto row : rows)
        EXPECT_EQ(lane_for(row.m), row.lane) << row.m;
}

} // namespace
