// mirel0's kernels for the fuzzer: N, L and R as three 64-bit values, little
// end first, so that the fuzzer's logged comparisons with them come back as
// input bytes as they are. Every build of the kernel this CPU runs, in every
// lane type that serves N, and the scan that chooses among them, must agree
// with one division per k. Ranges are cut to 100001 values, so every run
// ends; input past the 24 bytes is ignored, and missing bytes are 0.
#include "each_input.hpp"

#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include "scan_kernels.hpp"

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        std::uint64_t v[3] = {};
        for (std::size_t i = 0; i < std::min<std::size_t>(size, 24); ++i)
            v[i / 8] |= std::uint64_t{data[i]} << (8 * (i % 8));
        N = static_cast<std::int64_t>(v[0]), L = static_cast<std::int64_t>(v[1]), R = static_cast<std::int64_t>(v[2]);
        if (N == 0)
            return;
        if (L <= R && static_cast<std::uint64_t>(R) - static_cast<std::uint64_t>(L) > 100000)
            R = L + 100000;
        Ans = 0;
        scan();
        if (Ans != largest_by_division(N, L, R) || !kernels_disagree(N, L, R).empty())
            std::abort();
    });
}
