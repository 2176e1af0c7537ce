// dovak222 for the fuzzer: the whole program, its main included, on
// arbitrary bytes as dovak3.in, input after input in one process. Between
// inputs the program's state block is set back to how a new process starts.
#include "each_input.hpp"

#define main dovak222_main
#include "dovak222.cpp"
#undef main

#include <cstdio>

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        std::FILE *f = std::fopen("dovak3.in", "wb");
        if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
            std::abort();
        runs = {};
        a = {};
        fresh = true;
        all = cnt = m = 0;
        fin = fout = nullptr;
        ipos = ilen = olen = 0;
        ieof = false;
        dovak222_main();
    });
}
