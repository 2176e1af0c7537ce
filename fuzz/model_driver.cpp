// dovak222 against the plain model of the tests: on every row file the whole
// program runs, then the model on the row as a reader written apart from
// the program's reads it, and any difference between the two dovak.out
// texts is a finding. Rows of more than 100000 items are skipped: the model
// keeps a queue entry per item.
#include "each_input.hpp"

#define main dovak222_main
#include "dovak222.cpp"
#undef main

#include "solver_model.hpp"

#include <string>

namespace {

// The row file as defined, a character at a time: a carriage return before
// a line feed is dropped, the byte 0x1A ends the file, and the end of the
// file reads as a character that is the same as the byte 0xFF.
struct reader {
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

// The values the row holds, or false where the program must refuse the file
// (no count, or one too large) or the row is too long to model.
bool row_of(const unsigned char *data, std::size_t size, std::string &values)
{
    reader in{data, data + size};
    int c;
    do
        c = in.next();
    while (c != -1 && (c < '0' || c > '9'));
    if (c == -1)
        return false;
    long long n = 0;
    for (; c >= '0' && c <= '9'; c = in.next())
        if ((n = n * 10 + (c - '0')) > 100000)
            return false;
    values.clear();
    for (long long i = 1; i <= n; ++i) {
        if (i > 1)
            in.next();
        values += static_cast<char>(in.next() & 0xff);
    }
    return true;
}

} // namespace

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        std::string values;
        if (!row_of(data, size, values))
            return;
        write_input("dovak3.in", data, size);
        runs = {};
        a = {};
        fresh = true;
        all = cnt = m = 0;
        fin = fout = nullptr;
        ipos = ilen = olen = 0;
        ieof = false;
        dovak222_main();
        std::FILE *f = std::fopen("dovak.out", "rb");
        std::string out;
        for (int ch; f != nullptr && (ch = std::getc(f)) != EOF;)
            out += static_cast<char>(ch);
        if (f == nullptr || out != kit::model(values))
            std::abort();
        std::fclose(f);
    });
}
