// mirel0 for the fuzzer: the program's own reading, checks and scan on
// mirel.in, except that it skips ranges too long to scan within one run.
#define main mirel0_main
#include "mirel0.cpp"
#undef main

int main()
{
    open_in();
    read_input();
    if (L <= R && static_cast<std::uint64_t>(R) - static_cast<std::uint64_t>(L) > 100000)
        return 0;
    open_out();
    scan();
    write_output();
    return 0;
}
