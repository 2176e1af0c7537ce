// A plain model of dovak222 for checking it against: one queue of item
// numbers per block, linked both ways, run batch by batch.
#pragma once

#include <algorithm>
#include <deque>
#include <queue>
#include <string>

namespace kit {

// What dovak222 writes for a row whose values are the characters of values.
inline std::string model(const std::string &values)
{
    struct block {
        int kind, num, pre, nxt;
        std::queue<int> q;
    };
    int n = static_cast<int>(values.size());
    std::deque<block> a(1);
    a[0].kind = 2;
    int all = 0;
    for (int i = 1, start = 1; i <= n; ++i) {
        if (i == n || values[static_cast<std::size_t>(i)] != values[static_cast<std::size_t>(i - 1)]) {
            ++all;
            a.push_back({values[static_cast<std::size_t>(i - 1)] == '1', i - start + 1, all - 1, all + 1, {}});
            for (int k = start; k <= i; ++k)
                a.back().q.push(k);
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
                out += std::to_string(a[i].q.front()) + " ";
                a[i].q.pop();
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
                while (!a[j].q.empty()) {
                    a[i].q.push(a[j].q.front());
                    a[j].q.pop();
                }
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
