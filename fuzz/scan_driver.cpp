// mirel0 for the fuzzer: the program's own reading, checks and scan on
// arbitrary bytes as mirel.in, input after input in one process, except that
// it skips ranges too long to scan within one run; and its scan against one
// division per k, which must agree on every input.
#include "each_input.hpp"

#define main mirel0_main
#include "mirel0.cpp"
#undef main

#include "division_scan.hpp"

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        write_input("mirel.in", data, size);
        N = L = R = Ans = 0;
        open_in();
        read_input();
        if (L <= R && static_cast<std::uint64_t>(R) - static_cast<std::uint64_t>(L) > 100000)
            return;
        open_out();
        scan();
        if (Ans != largest_by_division(N, L, R))
            std::abort();
        write_output();
    });
}
