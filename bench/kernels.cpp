// Each build of mirel0's kernel that this CPU runs, in each lane type, timed
// in this process on 2^30 values: k per nanosecond and, from a clock rate
// measured by a chain of dependent adds right before, k per cycle (the
// clock moves with the load, so it is measured again for each row).
//   c++ -std=c++20 -O3 -Iremainder_scan -Icommon bench/kernels.cpp && ./a.out
#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include <chrono>
#include <cstdio>

namespace {

double seconds(auto &&f)
{
    const auto t = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Cycles a second: one add a cycle, each waiting for the one before, eight
// to a turn of the loop so that the loop's own branch does not count.
double clock_rate()
{
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        constexpr std::uint64_t n = 500000000;
        std::uint64_t x = 0;
        const double s = seconds([&] {
            for (std::uint64_t j = 0; j < n; ++j)
                asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                             "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                             : "+r"(x));
        });
        best = std::max(best, 8 * n / s);
    }
    return best;
}

} // namespace

int main()
{
    std::printf("%-9s %-9s %9s %12s %9s\n", "build", "lanes", "GHz", "k per ns", "k/cycle");
    constexpr std::uint64_t n = std::uint64_t{1} << 30;
    const std::uint64_t divisors[] = {127, 32749, 2147483647, 1152921504606846883};
    std::uint64_t sink = 0;
    for (const kernel_set &set : kernels) {
        if (!set.runs_here())
            continue;
        for (int w = 0; w < 4; ++w) {
            const double hz = clock_rate();
            double best = 1e9;
            for (int i = 0; i < 7; ++i)
                best = std::min(best, seconds([&] { sink += set.lane[w](12345, n, divisors[w]); }));
            std::printf("%-9s %2d-bit %12.2f %12.1f %9.1f\n", set.name, 8 << w, hz / 1e9, n / best / 1e9,
                        n / best / hz);
        }
    }
    return sink == 42; // keeps the results alive
}
