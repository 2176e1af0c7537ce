// dovak222 for the fuzzer: the whole program, its main included, on
// arbitrary bytes as dovak3.in, input after input in one process. Between
// inputs the program's state block is set back to how a new process starts.
#include "each_input.hpp"

#define main dovak222_main
#include "dovak222.cpp"
#undef main
#include "solver_state.hpp"

// The command line of a run as the fuzzer makes it: the program alone.
char solver_name[] = "dovak222", *no_arguments[] = {solver_name, nullptr};

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        write_input("dovak3.in", data, size);
        start_afresh();
        dovak222_main(1, no_arguments);
    });
}
