// Every build of mirel0's kernel that this CPU runs, in every lane type that
// serves the divisor, against one division per k. Include it after
// mirel0.cpp.
#pragma once

#include "division_scan.hpp"

#include <string>

// The first disagreement, on each side of zero of the k from l to r, of a
// kernel with one division per k, as a line that says where; empty where
// every kernel agrees.
inline std::string kernels_disagree(std::int64_t n, std::int64_t l, std::int64_t r)
{
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    auto side = [&](std::int64_t from, std::int64_t to) -> std::string {
        const std::int64_t want = largest_by_division(n, from, to, INT64_MIN);
        const std::uint64_t count = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1;
        for (const kernel_set &set : kernels) {
            if (!set.runs_here())
                continue;
            for (int w = lane_for(m); w < 4; ++w) {
                const std::int64_t got = largest(set.lane[w], from, count, m);
                if (got != want)
                    return std::string(set.name) + " kernel, lanes for m up to " + std::to_string(lane_limit[w]) +
                           ": " + std::to_string(got) + ", not " + std::to_string(want) + ", for N " +
                           std::to_string(n) + " and k from " + std::to_string(from) + " to " + std::to_string(to);
            }
        }
        return "";
    };
    std::string found;
    if (l <= r && l < 0)
        found = side(l, std::min<std::int64_t>(r, -1));
    if (found.empty() && l <= r && r >= 0)
        found = side(std::max<std::int64_t>(l, 0), r);
    return found;
}
