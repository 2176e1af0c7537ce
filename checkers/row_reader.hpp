// The row file read apart from dovak222, a character at a time, as the row
// file is defined, for checking the program's own reader against.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// A carriage return before a line feed is dropped, the byte 0x1A ends the
// file, and the end of the file reads as a character that is the same as
// the byte 0xFF.
struct row_reader {
    const unsigned char *p, *end;
    bool ended = false;
    int next()
    {
        if (!ended && p != end && *p == 0x1a)
            ended = true;
        if (ended || p == end)
            return -1;
        int c = *p++;
        if (c == '\r' && p != end && *p == '\n')
            c = *p++;
        return c;
    }
};

// The values of the row in the size bytes at data: the count's digits after
// whatever precedes them, its terminator dropped, then item 1, and one
// separator skipped before each later item. False where the program must
// refuse the file (no count) or the count passes most.
inline bool row_of(const unsigned char *data, std::size_t size, std::string &values, long long most)
{
    row_reader in{data, data + size};
    int c;
    do
        c = in.next();
    while (c != -1 && (c < '0' || c > '9'));
    if (c == -1)
        return false;
    long long n = 0;
    for (; c >= '0' && c <= '9'; c = in.next())
        if ((n = n * 10 + (c - '0')) > most)
            return false;
    values.clear();
    for (long long i = 1; i <= n; ++i) {
        if (i > 1)
            in.next();
        values += static_cast<char>(in.next() & 0xff);
    }
    return true;
}

} // namespace kit
