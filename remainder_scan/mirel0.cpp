// mirel0: reads N, L and R from mirel.in and writes to mirel0.out the largest
// k mod N over every k from L to R, or 0 where none is larger.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::int64_t N, L, R; // values the input does not give stay 0
std::int64_t Ans;     // the largest remainder so far; never below 0
std::FILE *fin, *fout;

// How a failure ends the program; the fuzzing driver, which runs input
// after input in one process, goes on to its next input instead.
#ifndef MIREL0_EXIT
#define MIREL0_EXIT std::exit
#endif

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "mirel0: %s: %s\n", what, why);
    MIREL0_EXIT(1);
}

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they are
// not, so that no file opened later takes a standard stream's place: with
// standard error closed, mirel0.out would be opened as descriptor 2 and take
// the error messages. Windows keeps the standard streams' slots whether or
// not they are open.
void standard_streams()
{
#ifndef _WIN32
    for (int fd = 0; fd < 3; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1)
            die("cannot open /dev/null", std::strerror(errno));
#endif
}

void open_in()
{
    fin = std::fopen("mirel.in", "r");
    if (fin == nullptr)
        die("cannot open mirel.in", std::strerror(errno));
}

bool digit(int c) { return c >= '0' && c <= '9'; }

bool space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one number as "%lld" does: white space, an optional sign, then
// digits; false, with v untouched, where there is no number, and then
// nothing more is read. A number beyond the 64-bit range reads as the
// nearest end of it.
bool number(std::int64_t &v)
{
    int c;
    do
        c = std::getc(fin);
    while (space(c));
    bool minus = c == '-';
    if (c == '-' || c == '+')
        c = std::getc(fin);
    if (!digit(c))
        return false;
    const std::uint64_t most = minus ? std::uint64_t{1} << 63 : INT64_MAX;
    std::uint64_t m = 0;
    for (; digit(c); c = std::getc(fin))
        m = m > (most - static_cast<unsigned>(c - '0')) / 10 ? most : m * 10 + static_cast<unsigned>(c - '0');
    std::ungetc(c, fin); // the next number starts right after the digits
    // -m wraps to the right value, the smallest one included.
    v = minus ? static_cast<std::int64_t>(0 - m) : static_cast<std::int64_t>(m);
    return true;
}

void read_input()
{
    (void)(number(N) && number(L) && number(R));
    if (std::ferror(fin))
        die("cannot read mirel.in", std::strerror(errno));
    std::fclose(fin);
    if (N == 0 && L <= R)
        die("bad input in mirel.in", "the divisor is 0");
}

void open_out()
{
    fout = std::fopen("mirel0.out", "w");
    if (fout == nullptr)
        die("cannot open mirel0.out", std::strerror(errno));
}

// Tries every k from L to R, R included even where it is the largest value.
void scan()
{
    if (L > R)
        return;
    // Remainders by -1 are those by 1, and the smallest value divided by -1
    // overflows.
    const std::int64_t d = N == -1 ? 1 : N;
    for (std::int64_t k = L;; ++k) {
        Ans = std::max(Ans, k % d);
        if (k == R)
            break;
    }
}

void write_output()
{
    if (std::fprintf(fout, "%lld\n", static_cast<long long>(Ans)) < 0 || std::fflush(fout) != 0 ||
        std::fclose(fout) != 0)
        die("cannot write mirel0.out", std::strerror(errno));
}

} // namespace

int main()
{
    standard_streams();
    open_in();
    read_input();
    // Opened only once the input is known to be good, so a bad input leaves
    // an earlier mirel0.out as it was.
    open_out();
    scan();
    write_output();
    return 0;
}
