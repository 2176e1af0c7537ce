// dovak222's number writer against printf's "%d ": on the item numbers that
// no test row can reach (eight digits and more need a row file of tens of
// megabytes, nine and ten of gigabytes), and on climbs in small steps through
// every power of 10; into a buffer small enough to be emptied often.
#include "number_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "harness.hpp"

namespace {

// A sink that empties its buffer into a string.
struct string_sink {
    static inline unsigned char buf[256 + writer_slack];
    static inline std::string text;
    static unsigned char *start() { return buf; }
    static unsigned char *limit() { return buf + 256; }
    static unsigned char *flush(unsigned char *end)
    {
        text.append(reinterpret_cast<const char *>(buf), static_cast<std::size_t>(end - buf));
        return buf;
    }
};

TEST(SolverPut, WritesNumbersAsPrintfDoes)
{
    std::vector<std::uint32_t> xs = {0, 2147483647};
    for (std::uint32_t p = 10; p <= 1000000000u; p *= 10)
        xs.insert(xs.end(), {p - 1, p, p + 1});
    std::mt19937 pick(20261222);
    for (int i = 0; i < 100000; ++i)
        xs.push_back(pick() >> (1 + pick() % 31)); // every length about as often
    // Climbs in steps of 0 to 120 through every power of 10, from 0 and from
    // just below each: small steps are added to the last number's digits, so
    // carries through one digit or many, and a step that passes two powers
    // at once, must come out as printf has them; a climb ends at 2^31 - 1.
    for (std::uint64_t p = 1; p <= 1000000000; p *= 10) {
        std::uint64_t x = p < 1000 ? 0 : p - 1 - pick() % 300;
        for (int i = 0; i < 400 && x <= 2147483647; ++i, x += pick() % 121)
            xs.push_back(static_cast<std::uint32_t>(x));
    }
    for (std::uint64_t x = 2147483647 - 500; x <= 2147483647; x += pick() % 30)
        xs.push_back(static_cast<std::uint32_t>(x));
    for (std::uint32_t x : {9u, 108u, 9999999u, 10000000u, 9999990u, 10000089u, 9999999u, 99999999u, 100000098u,
                            99999990u, 100000000u, 5u})
        xs.push_back(x);

    number_writer<string_sink> out;
    std::string want;
    char one[16];
    for (std::size_t i = 0; i < xs.size(); ++i) {
        out.put(xs[i]);
        std::snprintf(one, sizeof one, "%d ", static_cast<int>(xs[i]));
        want += one;
        if (i % 1000 == 999) {
            out.endl();
            want += kit::eol;
        }
    }
    string_sink::flush(out.p);
    EXPECT_TRUE(string_sink::text == want) << kit::difference(want, string_sink::text);
}

} // namespace
