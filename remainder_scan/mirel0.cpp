// mirel0: reads N, L and R from mirel.in and writes to mirel0.out the largest
// k mod N over every k from L to R, or 0 where none is larger.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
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

// Opens mirel0.out before the scan, so that an output that cannot be
// written is reported before a long scan rather than after it; but it is
// emptied only once the scan is done, so that an interrupted scan leaves an
// earlier mirel0.out as it was.
void open_out()
{
#ifdef _WIN32
    int fd = _open("mirel0.out", _O_WRONLY | _O_CREAT | _O_TEXT, _S_IREAD | _S_IWRITE);
    fout = fd == -1 ? nullptr : _fdopen(fd, "w");
#else
    int fd = open("mirel0.out", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    fout = fd == -1 ? nullptr : fdopen(fd, "w");
#endif
    if (fout == nullptr)
        die("cannot open mirel0.out", std::strerror(errno));
}

// Empties mirel0.out where it is a plain file (a device such as /dev/full
// cannot be emptied, and need not be).
void empty_out()
{
#ifdef _WIN32
    struct _stat64 st;
    int fd = _fileno(fout);
    if (_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFREG) && _chsize_s(fd, 0) != 0)
        die("cannot write mirel0.out", std::strerror(errno));
#else
    struct stat st;
    int fd = fileno(fout);
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
        die("cannot write mirel0.out", std::strerror(errno));
#endif
}

// The remainders of consecutive k follow each other, so only the first of a
// run of them is divided. Take m = |N|, which is 2^63 for the smallest N.
// Above zero each remainder is one more than the last and wraps from m - 1
// to 0; below zero they climb to 0 and wrap from 0 to -(m - 1). Either way,
// s values on, the remainder of r is r + s', or r + s' - m where that passes
// last, the remainder they wrap from; s' is s mod m, so one step wraps at
// most once. That is what every path below computes, for every k.

// k % N, as C gives it: the sign of k, and the same for -N as for N.
std::int64_t remainder_of(std::int64_t k, std::uint64_t m)
{
    if (m > INT64_MAX) // m is 2^63: only the smallest k reaches it
        return k == INT64_MIN ? 0 : k;
    return k % static_cast<std::int64_t>(m);
}

// One step of s values for a remainder r: where r passes last - s', less
// m - s', else plus s'.
struct step {
    std::int64_t plus, over, less; // s', last - s', m - s'
    step(std::uint64_t s, std::uint64_t m, std::int64_t last)
        : plus(static_cast<std::int64_t>(s % m)), over(last - plus), less(static_cast<std::int64_t>(m - s % m))
    {
    }
    std::int64_t next(std::int64_t r) const { return r > over ? r - less : r + plus; }
};

// The largest remainder of n > 0 consecutive k from k0, all on one side of
// zero, in four chains that step four k at a time, so that a CPU can work
// on them side by side; the k left over at the end go one at a time.
std::int64_t largest_portable(std::int64_t k0, std::uint64_t n, std::uint64_t m, std::int64_t last)
{
    const step one(1, m, last), four(4, m, last);
    std::int64_t top = INT64_MIN;
    std::uint64_t done = 0;
    if (n >= 4) {
        std::int64_t r[4], best[4];
        for (int i = 0; i < 4; ++i)
            best[i] = r[i] = remainder_of(k0 + i, m);
        for (done = 4; done + 4 <= n; done += 4)
            for (int i = 0; i < 4; ++i) {
                r[i] = four.next(r[i]);
                best[i] = std::max(best[i], r[i]);
            }
        top = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
        // r[0] is the remainder of the k four before the next one.
        std::int64_t next = four.next(r[0]);
        for (; done < n; ++done, next = one.next(next))
            top = std::max(top, next);
        return top;
    }
    std::int64_t r = remainder_of(k0, m);
    for (; done < n; ++done, r = one.next(r))
        top = std::max(top, r);
    return top;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MIREL0_NO_VECTORS)
#define MIREL0_AVX2 1
#include <immintrin.h>

// The same sixteen k at a time, in four vectors of four lanes: lane i of
// vector j holds k0 + 4j + i and steps sixteen k on each round, adding s'
// and taking m off where it passes last - s'. The k left over at the end,
// fewer than sixteen, go one at a time.
__attribute__((target("avx2"))) inline void advance(__m256i &r, __m256i &best, __m256i plus, __m256i over,
                                                    __m256i m)
{
    __m256i past = _mm256_cmpgt_epi64(r, over);
    r = _mm256_sub_epi64(_mm256_add_epi64(r, plus), _mm256_and_si256(past, m));
    best = _mm256_blendv_epi8(best, r, _mm256_cmpgt_epi64(r, best));
}

__attribute__((target("avx2"))) std::int64_t largest_avx2(std::int64_t k0, std::uint64_t n, std::uint64_t m,
                                                          std::int64_t last)
{
    if (n < 16)
        return largest_portable(k0, n, m, last);
    alignas(32) std::int64_t lanes[16];
    for (int i = 0; i < 16; ++i)
        lanes[i] = remainder_of(k0 + i, m);
    const auto *v = reinterpret_cast<const __m256i *>(lanes);
    __m256i r0 = _mm256_load_si256(v), r1 = _mm256_load_si256(v + 1), r2 = _mm256_load_si256(v + 2),
            r3 = _mm256_load_si256(v + 3);
    __m256i b0 = r0, b1 = r1, b2 = r2, b3 = r3;
    const step sixteen(16, m, last);
    // m as a lane: 2^63 wraps to the smallest value, and the arithmetic
    // wraps the same way.
    const __m256i plus = _mm256_set1_epi64x(sixteen.plus), over = _mm256_set1_epi64x(sixteen.over),
                  mod = _mm256_set1_epi64x(static_cast<std::int64_t>(m));
    const std::uint64_t rounds = n / 16;
    for (std::uint64_t i = 1; i < rounds; ++i) {
        advance(r0, b0, plus, over, mod);
        advance(r1, b1, plus, over, mod);
        advance(r2, b2, plus, over, mod);
        advance(r3, b3, plus, over, mod);
    }
    __m256i b = _mm256_blendv_epi8(b0, b1, _mm256_cmpgt_epi64(b1, b0));
    b = _mm256_blendv_epi8(b, b2, _mm256_cmpgt_epi64(b2, b));
    b = _mm256_blendv_epi8(b, b3, _mm256_cmpgt_epi64(b3, b));
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), b);
    std::int64_t top = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    // Lane 0 of the first vector is the last round's first k; the rest
    // follow it.
    if (std::uint64_t done = 16 * rounds; done < n) {
        std::int64_t r = sixteen.next(_mm256_extract_epi64(r0, 0));
        const step one(1, m, last);
        for (std::uint64_t i = done; i < n; ++i, r = one.next(r))
            top = std::max(top, r);
    }
    return top;
}
#endif

// The largest remainder of n > 0 consecutive k from k0 on one side of zero,
// by the fastest path this CPU has.
std::int64_t largest(std::int64_t k0, std::uint64_t n, std::uint64_t m, std::int64_t last)
{
#ifdef MIREL0_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return largest_avx2(k0, n, m, last);
#endif
    return largest_portable(k0, n, m, last);
}

// A signal that asks the scan to stop, once its progress line is erased.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop(int sig) { stop_signal = sig; }

// A long scan's progress, on standard error where that is a terminal: one
// line, rewritten in place at most four times a second, and erased when the
// scan ends, so that a finished run leaves the terminal as it was. It shows
// only where the scan looks like taking more than two seconds. On the
// terminal, Ctrl-C (or SIGTERM) erases the line too before the program dies
// of it.
struct progress {
    using clock = std::chrono::steady_clock;
#ifdef _WIN32
    bool on = _isatty(2) != 0;
#else
    bool on = isatty(2) != 0;
#endif
    clock::time_point start = clock::now(), shown = start;
    std::size_t width = 0; // of the line on the terminal, or 0

    void update(double done, double all)
    {
        if (!on || done <= 0)
            return;
        const auto now = clock::now();
        const double spent = std::chrono::duration<double>(now - start).count();
        const double left = spent * (all - done) / done;
        if (spent < 0.5 || spent + left < 2 || now - shown < std::chrono::milliseconds(250))
            return;
        shown = now;
        const char *unit = left < 120 ? "s" : left < 7200 ? "min" : "h";
        const double in_units = left < 120 ? left : left < 7200 ? left / 60 : left / 3600;
        char line[80];
        int len = std::snprintf(line, sizeof line, "mirel0: %.0f%% done, about %.0f %s left", 100 * done / all,
                                in_units, unit);
        std::fprintf(stderr, "\r%-*s", static_cast<int>(width), line);
        width = std::max(width, static_cast<std::size_t>(len));
    }

    progress()
    {
        if (on) {
            std::signal(SIGINT, on_stop);
            std::signal(SIGTERM, on_stop);
        }
    }

    void erase()
    {
        if (width != 0)
            std::fprintf(stderr, "\r%*s\r", static_cast<int>(width), "");
        width = 0;
    }

    // Dies of a signal that came during the scan, the line erased first.
    void stop_if_asked()
    {
        if (int sig = stop_signal; sig != 0) {
            erase();
            std::signal(sig, SIG_DFL);
            std::raise(sig);
        }
    }
};

// Tries every k from L to R, R included even where it is the largest value:
// those below zero, then those from zero up, a slice at a time so that the
// progress can follow.
void scan()
{
    if (L > R)
        return;
    const std::uint64_t m = N < 0 ? 0 - static_cast<std::uint64_t>(N) : static_cast<std::uint64_t>(N);
    const double all = static_cast<double>(static_cast<std::uint64_t>(R) - static_cast<std::uint64_t>(L)) + 1;
    double done = 0;
    progress shown;
    auto side = [&](std::int64_t from, std::int64_t to, std::int64_t last) {
        constexpr std::uint64_t slice = std::uint64_t{1} << 27;
        for (std::uint64_t left = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1; left != 0;) {
            std::uint64_t n = std::min(left, slice);
            Ans = std::max(Ans, largest(from, n, m, last));
            left -= n;
            done += static_cast<double>(n);
            shown.update(done, all);
            shown.stop_if_asked();
            if (left != 0)
                from += static_cast<std::int64_t>(n);
        }
    };
    if (L < 0)
        side(L, std::min<std::int64_t>(R, -1), 0);
    if (R >= 0)
        side(std::max<std::int64_t>(L, 0), R, static_cast<std::int64_t>(m - 1));
    shown.erase();
}

void write_output()
{
    empty_out();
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
    // an earlier mirel0.out as it was; emptied only once the scan is done.
    open_out();
    scan();
    write_output();
    return 0;
}
