// The yardstick for mirel0: the same input and output, and the plainest
// scan, one 64-bit division per k.
#include <algorithm>
#include <cstdint>
#include <cstdio>

int main()
{
    long long n = 0, l = 0, r = 0;
    std::FILE *in = std::fopen("mirel.in", "r");
    if (in == nullptr || std::fscanf(in, "%lld%lld%lld", &n, &l, &r) < 0)
        return 1;
    std::fclose(in);
    std::int64_t best = 0;
    const std::int64_t d = n == -1 ? 1 : n;
    if (l <= r && d != 0)
        for (std::int64_t k = l;; ++k) {
            best = std::max(best, k % d);
            if (k == r)
                break;
        }
    std::FILE *out = std::fopen("mirel0.out", "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "%lld\n", static_cast<long long>(best));
    return std::fclose(out) != 0;
}
