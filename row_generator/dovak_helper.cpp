// dovak_helper: writes a random row of 1 to 20000 items of kinds 0 and 1 to
// dovak.in, in the row file format that dovak222 reads.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Where the draws come from; a test build replays its own instead.
#ifndef DOVAK_HELPER_RAND
#define DOVAK_HELPER_RAND std::rand
#endif

namespace {

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "dovak_helper: %s: %s\n", what, why);
    std::exit(1);
}

// One draw of 15 bits, 0 to 32767. A generator with wider draws (glibc's
// give 31 bits) keeps their low 15 bits, so s below never overflows.
std::int32_t draw() { return DOVAK_HELPER_RAND() & 0x7fff; }

// A value in [l, r], made from three draws in this order; not uniform.
std::int64_t ran(std::int64_t l, std::int64_t r)
{
    std::int32_t r1 = draw();
    std::int32_t r2 = draw();
    std::int32_t r3 = draw();
    std::int32_t s = r1 + r2 * r3;
    return l + static_cast<std::int64_t>(s) % (r - l + 1);
}

// Writes one row file to standard output. Before each item the kind flips
// with a chance of one in four, so even the first item may be flipped.
void sj()
{
    std::int64_t n = ran(1, 20000);
    std::printf("%lld\n", static_cast<long long>(n));
    std::int32_t k = static_cast<std::int32_t>(ran(0, 1));
    for (std::int64_t i = 0; i < n; ++i) {
        if (ran(0, 3) == 1)
            k = 1 - k;
        std::printf("%d ", k);
    }
}

} // namespace

int main()
{
    std::srand(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr))));
    if (std::freopen("dovak.in", "w", stdout) == nullptr)
        die("cannot open dovak.in", std::strerror(errno));
    sj();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0)
        die("cannot write dovak.in", std::strerror(errno));
    return 0;
}
