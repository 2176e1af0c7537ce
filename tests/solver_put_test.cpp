// dovak222's number writer on the item numbers that no test row can reach
// (nine and ten digits need a row file of gigabytes), against printf's "%d ".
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

    std::filesystem::path box = kit::scratch(), file = box / "numbers";
    fout = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(fout, nullptr);
    std::string want;
    char one[16];
    for (std::uint32_t x : xs) {
        op = put(room(op), x);
        std::snprintf(one, sizeof one, "%d ", static_cast<int>(x));
        want += one;
    }
    flush(op);
    std::fclose(fout);
    std::string got = kit::slurp(file);
    EXPECT_TRUE(got == want) << kit::difference(want, got);
    std::filesystem::remove_all(box);
}

} // namespace
