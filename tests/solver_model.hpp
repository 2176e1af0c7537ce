// A plain model of dovak222 for checking it against: one queue of item
// numbers per block, linked both ways, run batch by batch.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>
#include <string>

namespace kit {

// What dovak222 writes for a row whose values are the characters of values.
inline std::string model(const std::string &values)
{
    struct block {
        int kind, num, pre, nxt;
        std::vector<int> q; // the block's items from q[head] on
        std::size_t head = 0;
    };
    int n = static_cast<int>(values.size());
    std::vector<block> a(1);
    a[0].kind = 2;
    int all = 0;
    for (int i = 1, start = 1; i <= n; ++i) {
        if (i == n || values[static_cast<std::size_t>(i)] != values[static_cast<std::size_t>(i - 1)]) {
            ++all;
            a.push_back({values[static_cast<std::size_t>(i - 1)] == '1', i - start + 1, all - 1, all + 1, {}, 0});
            for (int k = start; k <= i; ++k)
                a.back().q.push_back(k);
            start = i + 1;
        }
    }
    a.push_back({});
    a[0].nxt = 1;
    int cnt = all;
    std::string out;
    for (int t = 1;; ++t) {
        int m = 200009;
        for (int i = a[0].nxt; i <= all; i = a[i].nxt)
            m = std::min(m, a[i].num);
        for (int i = a[0].nxt; i <= all; i = a[i].nxt)
            if ((a[i].num -= m) == 0)
                --cnt;
        // Once every block is spent, a batch's rounds have nothing to take
        // and write nothing (cnt, unchanged, is not 1 then), so they are not
        // run one by one: that would be 200009 empty rounds a batch.
        for (int r = 0; r < m && a[0].nxt <= all; ++r) {
            for (int i = a[0].nxt; i <= all; i = a[i].nxt) {
                out += std::to_string(a[i].q[a[i].head++]);
                out += ' ';
            }
            if (cnt == 1)
                out += "\n";
        }
        if (cnt != 1)
            out += "\n";
        for (int i = a[0].nxt; i <= all; i = a[i].nxt)
            if (a[i].num == 0) {
                a[a[i].pre].nxt = a[i].nxt;
                a[a[i].nxt].pre = a[i].pre;
            }
        for (int i = a[0].nxt; i <= all && a[i].nxt <= all;) {
            int j = a[i].nxt;
            if (a[i].kind == a[j].kind) {
                a[i].num += a[j].num;
                a[i].nxt = a[j].nxt;
                a[a[j].nxt].pre = i;
                a[i].q.insert(a[i].q.end(), a[j].q.begin() + static_cast<std::ptrdiff_t>(a[j].head), a[j].q.end());
                a[j].q.clear();
                a[j].head = 0;
                i = a[i].nxt;
            } else {
                i = j;
            }
        }
        if (t == 9 || cnt == 1)
            return out;
    }
}

} // namespace kit
