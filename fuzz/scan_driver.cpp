// mirel0 for the fuzzer: the program's own reading, checks and scan on
// arbitrary bytes as mirel.in, input after input in one process, except that
// it skips ranges too long to scan whole within a run; and the scan's answer
// against what it must be, on every input, as the program scans it and cut
// into chunks of a size that the input's L picks, from 2 to 1022 values.
#include "each_input.hpp"

#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include "scan_answer.hpp"

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        write_input("mirel.in", data, size);
        N = L = R = Ans = 0;
        open_in();
        read_input();
        if (L <= R && span_of(L, R) >= whole_span)
            return;
        open_out();
        scan();
        if (uncounted([] { return Ans != scan_answer(N, L, R); }))
            std::abort();
        if (L <= R) {
            const std::uint64_t m = N < 0 ? 0 - static_cast<std::uint64_t>(N) : static_cast<std::uint64_t>(N);
            range_work w(L, R, m, 2 + static_cast<std::uint64_t>(L) % 1021);
            progress shown;
            if (std::max<std::int64_t>(share_out(w, 1, shown), 0) != Ans)
                std::abort();
        }
        write_output();
    });
}
