// The plain scan, one division per k: what every path of mirel0 must agree
// with, and the yardstick it is measured against.
#pragma once

#include <algorithm>
#include <cstdint>

// The largest of `from` and every k % n over k from l to r; n is not 0
// where l <= r. The program's answer starts from 0; a start of INT64_MIN
// gives the largest remainder itself, below zero too. By -1 every remainder
// is 0, and dividing the smallest k by it would overflow, so it divides by 1.
inline std::int64_t largest_by_division(std::int64_t n, std::int64_t l, std::int64_t r, std::int64_t from = 0)
{
    std::int64_t best = from;
    const std::int64_t d = n == -1 ? 1 : n;
    if (l <= r)
        for (std::int64_t k = l;; ++k) {
            best = std::max(best, k % d);
            if (k == r)
                break;
        }
    return best;
}
