// mirel0's own scan paths, the portable one and the vector one where this CPU
// has it, against one division per k, on ranges placed where a path that
// steps from one remainder to the next can go wrong.
#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

// The plain scan: one division per k.
std::int64_t divided(std::int64_t n, std::int64_t l, std::int64_t r)
{
    std::int64_t best = 0;
    if (l > r)
        return best;
    const std::int64_t d = n == -1 ? 1 : n;
    for (std::int64_t k = l;; ++k) {
        best = std::max(best, d == INT64_MIN ? (k == INT64_MIN ? 0 : k) : k % d);
        if (k == r)
            break;
    }
    return best;
}

// The largest remainder of the k from l to r, all on one side of zero, by
// one division each, as largest() takes them.
std::int64_t divided_side(std::uint64_t m, std::int64_t l, std::int64_t r)
{
    std::int64_t best = INT64_MIN;
    for (std::int64_t k = l;; ++k) {
        best = std::max(best, remainder_of(k, m));
        if (k == r)
            break;
    }
    return best;
}

using Path = std::int64_t (*)(std::int64_t, std::uint64_t, std::uint64_t, std::int64_t);

std::vector<std::pair<const char *, Path>> paths()
{
    std::vector<std::pair<const char *, Path>> p = {{"portable", largest_portable}};
#ifdef MIREL0_AVX2
    if (__builtin_cpu_supports("avx2"))
        p.push_back({"avx2", largest_avx2});
#endif
    return p;
}

struct Trial {
    std::int64_t n, l, r;
};

// Random trials: divisors small (below and near the vector width), middling
// and huge, of both signs and the smallest value; ranges shorter than a
// vector and a few vectors long, starting at random, near zero and at both
// ends of the 64-bit range.
std::vector<Trial> trials(std::size_t count)
{
    std::mt19937_64 pick(20261222);
    auto any = [&](std::uint64_t most) { return pick() % most; };
    std::vector<Trial> t;
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t n;
        switch (any(5)) {
        case 0: n = static_cast<std::int64_t>(1 + any(40)); break;
        case 1: n = static_cast<std::int64_t>(1 + any(100000)); break;
        case 2: n = static_cast<std::int64_t>(pick() >> 1); break;
        case 3: n = INT64_MAX - static_cast<std::int64_t>(any(40)); break;
        default: n = INT64_MIN; break;
        }
        if (n == 0)
            n = 1;
        if (n != INT64_MIN && any(2))
            n = -n;
        std::uint64_t len = any(3) == 0 ? any(20) : any(400);
        std::int64_t l;
        switch (any(4)) {
        case 0: l = -static_cast<std::int64_t>(any(500)); break;                    // across or near zero
        case 1: l = INT64_MIN + static_cast<std::int64_t>(any(500)); break;         // the smallest end
        case 2: l = INT64_MAX - static_cast<std::int64_t>(len) - static_cast<std::int64_t>(any(3)); break; // the largest
        default: l = static_cast<std::int64_t>(pick()); break;
        }
        std::int64_t r = l > INT64_MAX - static_cast<std::int64_t>(len) ? INT64_MAX : l + static_cast<std::int64_t>(len);
        t.push_back({n, l, r});
    }
    return t;
}

TEST(ScanPaths, EachPathMatchesDivisionOnOneSideOfZero)
{
    for (auto [name, path] : paths())
        std::cout << "testing the " << name << " path\n"; // the log shows whether the vector one ran
    for (const Trial &t : trials(20000)) {
        const std::uint64_t m = t.n < 0 ? 0 - static_cast<std::uint64_t>(t.n) : static_cast<std::uint64_t>(t.n);
        // Each side of zero of the trial's range, as scan() hands it on.
        std::vector<std::pair<std::int64_t, std::int64_t>> sides;
        if (t.l < 0)
            sides.push_back({t.l, std::min<std::int64_t>(t.r, -1)});
        if (t.r >= 0)
            sides.push_back({std::max<std::int64_t>(t.l, 0), t.r});
        for (auto [from, to] : sides) {
            const std::int64_t last = from < 0 ? 0 : static_cast<std::int64_t>(m - 1);
            const std::uint64_t n = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1;
            const std::int64_t want = divided_side(m, from, to);
            for (auto [name, path] : paths())
                ASSERT_EQ(path(from, n, m, last), want)
                    << name << " path, N " << t.n << ", k from " << from << " to " << to;
        }
    }
}

TEST(ScanPaths, ScanMatchesDivision)
{
    for (const Trial &t : trials(20000)) {
        N = t.n, L = t.l, R = t.r, Ans = 0;
        scan();
        ASSERT_EQ(Ans, divided(t.n, t.l, t.r)) << "N " << t.n << ", L " << t.l << ", R " << t.r;
    }
}

} // namespace
