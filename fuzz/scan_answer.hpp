// What mirel0's scan must answer, for the drivers that fuzz it: one division
// per k on a range short enough to divide through in a run, and otherwise
// the answer from the range's ends alone, so that a range of millions of
// values, as two numbers of seven digits make, is scanned whole all the
// same. Include it after mirel0.cpp.
#pragma once

#include "division_scan.hpp"

#include <cstdint>

// Ranges of up to this many values are checked by division; a little more
// than four rounds of the widest build of the kernel (AVX-512's bytes: 64
// lanes, eight chains), so that every build runs its whole rounds, and its
// last k one at a time, on every lane type.
constexpr std::uint64_t divided_span = 4 * 64 * 8 + 17;

// Ranges of more values than this are not scanned whole: two numbers of up
// to seven digits are less than 2^25 apart, and the kernel takes such a
// range in a few milliseconds.
constexpr std::uint64_t whole_span = std::uint64_t{1} << 25;

// The values of k from l to r less one; only for l <= r.
inline std::uint64_t span_of(std::int64_t l, std::int64_t r)
{
    return static_cast<std::uint64_t>(r) - static_cast<std::uint64_t>(l);
}

// The largest of 0 and every k % n over k from l to r, from l and r alone.
// Below zero no remainder is above 0. From zero up, with m = |n|, the
// remainder climbs by one from each k to the next and falls to 0 at each
// multiple of m: over k from a to b it reaches m - 1 where the range holds
// such a fall, and ends at b mod m otherwise.
inline std::int64_t largest_from_ends(std::int64_t n, std::int64_t l, std::int64_t r)
{
    if (l > r || r < 0)
        return 0;
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t a = l < 0 ? 0 : static_cast<std::uint64_t>(l), b = static_cast<std::uint64_t>(r);
    return static_cast<std::int64_t>(b - a >= m - a % m ? m - 1 : b % m);
}

// The scan's answer on n, l and r, as it must be.
inline std::int64_t scan_answer(std::int64_t n, std::int64_t l, std::int64_t r)
{
    if (l <= r && span_of(l, r) >= divided_span)
        return largest_from_ends(n, l, r);
    return largest_by_division(n, l, r);
}
