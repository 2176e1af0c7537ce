// dovak222 for the fuzzer: the whole program, its main included, on
// arbitrary bytes as dovak3.in, input after input in one process, with
// dovak.out cut off at 64 KiB. Between inputs the program's state block is
// set back to how a new process starts.
#include "each_input.hpp"

#define main dovak222_main
#include "dovak222.cpp"
#undef main
#include "solver_state.hpp"

// The command line of a run as the fuzzer makes it: the program alone.
char solver_name[] = "dovak222", *no_arguments[] = {solver_name, nullptr};

// Where dovak.out is cut off: past its first write. A row of a
// count of seven digits and a few items may write nine batches of 200009
// numbers, 14 MB, which cost 300 times a short row's run, so that the
// fuzzer met such counts far more slowly than the rest. Every item is
// written once at most, so only a row of many items writes more than this,
// and the rounds past it take the same blocks again.
constexpr rlim_t cut_at = rlim_t{1} << 16;

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        write_input("dovak3.in", data, size);
        start_afresh();
        const output_limit cut(cut_at);
        dovak222_main(1, no_arguments);
    });
}
