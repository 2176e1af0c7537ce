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

#define DOVAK_HELPER_RAND replay
#define main dovak_helper_main
#include "dovak_helper.cpp"
#undef main

#include "each_input.hpp"

namespace {

bool is_row(const std::string &t)
{
    std::size_t eol = t.find('\n');
    if (eol == std::string::npos || eol == 0 || eol > 5 || t[0] == '0')
        return false;
    long n = 0;
    for (std::size_t i = 0; i < eol; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        n = n * 10 + (t[i] - '0');
    }
    if (n > 20000 || t.size() != eol + 1 + 2 * static_cast<std::size_t>(n))
        return false;
    for (std::size_t i = eol + 1; i < t.size(); i += 2)
        if ((t[i] != '0' && t[i] != '1') || t[i + 1] != ' ')
            return false;
    return true;
}

} // namespace

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        bytes.assign(data, data + size);
        next = 0;
        sj();
        if (!is_row(text))
            std::abort();
    });
}
