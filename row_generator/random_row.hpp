// The generator's row, made in memory from the standard generator's draws:
// dovak_helper writes it to dovak.in, dovak_compare to each run's dovak3.in,
// so that a seed gives both the same row on the same platform.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <string>

#include "kit.hpp"

// Where the draws come from; a test build replays its own instead.
#ifndef DOVAK_HELPER_RAND
#define DOVAK_HELPER_RAND std::rand
#endif

namespace random_row {

// Reads a seed given as the clock's value would be: a whole number of
// seconds, in decimal, a minus sign allowed, nothing else; null, or why it
// is not one.
inline const char *read_seed(const char *s, std::time_t &t)
{
    const char *end = s + std::strlen(s);
    auto [at, error] = std::from_chars(s, end, t);
    if (error == std::errc::result_out_of_range)
        return "past the clock's range";
    if (error != std::errc{} || at != end)
        return "not a whole number";
    return nullptr;
}

// Seeds the draws as a run whose clock reads t does: with t's low 32 bits,
// the unsigned seed that srand takes.
inline void seed(std::time_t t) { std::srand(static_cast<unsigned>(static_cast<std::uint32_t>(t))); }

// One draw of 15 bits, 0 to 32767. A generator with wider draws (glibc's
// give 31 bits) keeps their low 15 bits, so s below never overflows.
inline std::int32_t draw() { return DOVAK_HELPER_RAND() & 0x7fff; }

// A value in [l, r], made from three draws in this order; not uniform.
inline std::int64_t ran(std::int64_t l, std::int64_t r)
{
    std::int32_t r1 = draw();
    std::int32_t r2 = draw();
    std::int32_t r3 = draw();
    std::int32_t s = r1 + r2 * r3;
    return l + static_cast<std::int64_t>(s) % (r - l + 1);
}

// Makes one row file in text, its count line ended as the platform's text
// files' lines are. Before each item
// the kind flips with a chance of one in four, so even the first item may
// be flipped.
inline void make(std::string &text)
{
    std::int64_t n = ran(1, 20000);
    text = std::to_string(n) + kit::eol;
    std::int32_t k = static_cast<std::int32_t>(ran(0, 1));
    for (std::int64_t i = 0; i < n; ++i) {
        if (ran(0, 3) == 1)
            k = 1 - k;
        text += k ? "1 " : "0 ";
    }
}

} // namespace random_row
