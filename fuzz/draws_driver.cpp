// dovak_helper for the fuzzer: the input, four bytes a draw, stands in for
// the standard generator, and whatever the draws, sj() must make a row
// file: a count from 1 to 20000, a line end, then that many values 0 or 1,
// each followed by one space.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytes;
std::size_t next;

// Draws as rand() gives them, 0 to 2^31 - 1, over and over; 0 with no input.
int replay()
{
    if (bytes.size() < 4)
        return 0;
    if (next + 4 > bytes.size())
        next = 0;
    std::uint32_t d = 0;
    for (int i = 0; i < 4; ++i)
        d = d << 8 | bytes[next++];
    return static_cast<int>(d & 0x7fffffff);
}

} // namespace

#include "each_input.hpp"

#define DOVAK_HELPER_RAND replay
#define main dovak_helper_main
#include "dovak_helper.cpp"
#undef main

#include "generated_row.hpp"

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        bytes.assign(data, data + size);
        next = 0;
        sj();
        std::string values, why;
        if (!uncounted([&] { return kit::generated_row(text, values, why); }))
            std::abort();
    });
}
