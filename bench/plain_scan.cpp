// The yardstick for mirel0: the same input and output, and the plainest
// scan, one 64-bit division per k.
#include "../checkers/division_scan.hpp"

#include <cstdio>

int main()
{
    long long n = 0, l = 0, r = 0;
    std::FILE *in = std::fopen("mirel.in", "r");
    if (in == nullptr || std::fscanf(in, "%lld%lld%lld", &n, &l, &r) < 0 || (n == 0 && l <= r))
        return 1;
    std::fclose(in);
    std::FILE *out = std::fopen("mirel0.out", "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "%lld\n", static_cast<long long>(largest_by_division(n, l, r)));
    return std::fclose(out) != 0;
}
