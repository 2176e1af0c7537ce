// dovak222 for the fuzzer: the whole program, its main included, on
// arbitrary bytes as dovak3.in, input after input in one process. Between
// inputs the program's state block is set back to how a new process starts.
#include "each_input.hpp"

#define main dovak222_main
#include "dovak222.cpp"
#undef main

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        write_input("dovak3.in", data, size);
        runs = {};
        slots = 0;
        a = {};
        live = 0;
        fresh = true;
        all = cnt = smallest = 0;
        m = N;
        fin = fout = nullptr;
        ipos = ilen = 0;
        out = {};
        ieof = false;
        dovak222_main();
    });
}
