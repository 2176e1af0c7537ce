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

// The threads' scan of the k from l to r by n, shared out as the plan
// given, as scan() takes it: from 0.
std::int64_t shared_out(std::int64_t n, std::int64_t l, std::int64_t r, plan p)
{
    N = n;
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    range_work w(l, r, m, p.chunk);
    progress shown;
    return std::max<std::int64_t>(share_out(w, p.threads, shown), 0);
}

struct Shared {
    std::int64_t n, l, r;
    plan p;
};

std::string said(const Shared &t)
{
    return "N " + std::to_string(t.n) + ", L " + std::to_string(t.l) + ", R " + std::to_string(t.r) + ", " +
           std::to_string(t.p.threads) + " threads, chunks of " + std::to_string(t.p.chunk);
}

// The threads' scan against one division per k where chunks meet: ranges
// that end one value before, at and after a chunk's end; of one chunk and
// one value more; with the largest remainder in the first chunk, a middle
// one and the last, or at the last k; across zero, where each side has
// chunks of its own; and at both ends of the 64-bit range. Each in every
// lane type, and on 1 to 7 threads.
std::vector<Shared> chunk_edges()
{
    std::vector<Shared> t;
    const std::int64_t divisors[] = {127, -32749, 2147483647, 1152921504606846883, bottom};
    for (std::uint64_t chunk : {2, 3, 97, 1000, 1021})
        for (unsigned threads : {1u, 2u, 4u, 7u})
            for (std::int64_t n : divisors) {
                const plan p{threads, chunk};
                const auto c = static_cast<std::int64_t>(chunk);
                const std::int64_t base = 1000000000000;
                for (std::int64_t k : {1, 2, 5})
                    for (std::int64_t e : {-1, 0, 1})
                        t.push_back({n, base, base + k * c - 1 + e, p}); // k chunks, and one value less or more
                t.push_back({n, -3 * c - 1, 2 * c, p});                   // across zero: 3 chunks and one below
                t.push_back({n, -c, c - 1, p});
                t.push_back({n, bottom, bottom + 3 * c, p});
                t.push_back({n, top - 3 * c, top, p});
                t.push_back({n, top - c, top, p}); // one chunk and one value, up to the largest k
                // The largest remainder, m - 1, at one place of a range of five
                // chunks: a divisor of more than five chunks wraps once in it.
                if (n != bottom && (n < 0 ? -n : n) > 5 * c) {
                    const std::int64_t m = n < 0 ? -n : n, len = 5 * c;
                    for (std::int64_t at : {std::int64_t{0}, c / 2, 2 * c + c / 2, 4 * c + c / 2, len - 1}) {
                        const std::int64_t l = m + (m - 1) - at;
                        t.push_back({n, l, l + len - 1, p});
                    }
                }
            }
    return t;
}

TEST(ScanPaths, ThreadsMatchDivisionAtTheChunksEdges)
{
    for (const Shared &t : chunk_edges())
        ASSERT_EQ(shared_out(t.n, t.l, t.r, t.p), largest_by_division(t.n, t.l, t.r)) << said(t);
}

// The threads' scan on the random trials, in chunks of random sizes.
TEST(ScanPaths, ThreadsMatchDivision)
{
    std::mt19937_64 pick(1021);
    for (const Trial &t : trials(3000)) {
        const Shared s{t.n, t.l, t.r, {static_cast<unsigned>(1 + pick() % 5), 2 + pick() % 700}};
        ASSERT_EQ(shared_out(s.n, s.l, s.r, s.p), largest_by_division(s.n, s.l, s.r)) << said(s);
    }
}

// The plan: one thread, starting none, for a range of less than three
// chunks; more only as the range has chunks for them; and never more than
// the CPUs this process may use.
TEST(ScanPaths, PlanForEachRange)
{
    for (int lane = 0; lane < 4; ++lane) {
        const std::uint64_t chunk = chunk_of[lane];
        EXPECT_EQ(plan_for(0, lane).threads, 1u);
        EXPECT_EQ(plan_for(3 * chunk - 2, lane).threads, 1u); // 3 chunks less one value
        EXPECT_EQ(plan_for(3 * chunk - 1, lane).threads, std::min(3u, cpus()));
        EXPECT_EQ(plan_for(5 * chunk - 1, lane).threads, std::min(5u, cpus()));
        EXPECT_EQ(plan_for(~std::uint64_t{0}, lane).threads, cpus());
        EXPECT_EQ(plan_for(~std::uint64_t{0}, lane).chunk, chunk);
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
