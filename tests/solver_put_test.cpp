// dovak222's number writer against printf's "%d ": on the item numbers that
// no test row can reach (eight digits and more need a row file of tens of
// megabytes, nine and ten of gigabytes), and on climbs in small steps through
// every power of 10.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#define main dovak222_main
#include "dovak222.cpp"
#undef main

#include "harness.hpp"

namespace {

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

    std::filesystem::path box = kit::scratch(), file = box / "numbers";
    fout = open_file(file.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_NE(fout, -1);
    std::string want;
    char one[16];
    for (std::uint32_t x : xs) {
        out.put(x);
        std::snprintf(one, sizeof one, "%d ", static_cast<int>(x));
        want += one;
    }
    flush(out.p);
    close_file(fout);
    std::string got = kit::slurp(file);
    EXPECT_TRUE(got == want) << kit::difference(want, got);
    std::filesystem::remove_all(box);
}

} // namespace
