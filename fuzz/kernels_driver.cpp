// mirel0's kernels for the fuzzer: N, L and R as three 64-bit values, little
// end first, so that the fuzzer's logged comparisons with them come back as
// input bytes as they are. The scan, which chooses among the builds of the
// kernel, must give the right answer on the whole range, and every build of
// the kernel this CPU runs, in every lane type that serves N, must agree
// with one division per k on the first values from L. The fuzzer follows
// the scan's paths alone: the kernels' runs are checks, uncounted. A range
// too long to scan whole in a run is cut to its first values. Input of fewer
// than 24 bytes is skipped, so that the fuzzer, which trims what makes no
// difference, keeps all three values in its inputs for the comparison log
// to find them; input past them is ignored.
#include "each_input.hpp"

#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include "scan_answer.hpp"
#include "scan_kernels.hpp"

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        if (size < 24)
            return;
        std::uint64_t v[3] = {};
        for (std::size_t i = 0; i < 24; ++i)
            v[i / 8] |= std::uint64_t{data[i]} << (8 * (i % 8));
        N = static_cast<std::int64_t>(v[0]), L = static_cast<std::int64_t>(v[1]), R = static_cast<std::int64_t>(v[2]);
        if (N == 0 && L <= R) // mirel0 stops before the scan
            return;
        if (L <= R && span_of(L, R) >= whole_span)
            R = L + static_cast<std::int64_t>(divided_span - 1);
        Ans = 0;
        scan();
        const std::int64_t last =
            L <= R && span_of(L, R) >= divided_span ? L + static_cast<std::int64_t>(divided_span - 1) : R;
        if (uncounted([&] { return Ans != scan_answer(N, L, R) || !kernels_disagree(N, L, last).empty(); }))
            std::abort();
    });
}
