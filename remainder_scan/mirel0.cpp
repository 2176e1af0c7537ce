// mirel0: reads N, L and R from mirel.in and writes to mirel0.out the largest
// k mod N over every k from L to R, or 0 where none is larger.

// Files past 2 GiB on 32-bit systems too: an earlier mirel0.out past 2 GiB
// could not be opened, nor its size read. No effect where that is 64-bit
// already.
#define _FILE_OFFSET_BITS 64

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "arguments.hpp"
#include "kit.hpp"
#include "replace.hpp"
#include "status_line.hpp"

namespace {

std::int64_t N, L, R; // values the input does not give stay 0
std::int64_t Ans;     // the largest remainder so far; never below 0
std::FILE *fin;
int fout = -1; // the new mirel0.out, or the old one where it is written in place

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "mirel0: %s: %s\n", what, why);
    KIT_EXIT(1);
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
// written is reported before a long scan rather than after it. The answer
// goes to a new file that replaces mirel0.out once it is whole
// (common/replace.hpp); where mirel0.out is written in place, it is emptied
// only once the scan is done. Either way an interrupted scan leaves an
// earlier mirel0.out as it was.
void open_out()
{
    fout = replace::open_output("mirel0.out");
    if (fout == -1)
        die("cannot open mirel0.out", std::strerror(errno));
}

// The remainders of consecutive k follow each other, so only the first k of
// a run is divided. Take m = |N|, which is 2^63 for the smallest N. Every
// path steps an offset remainder u in [0, m): u = k mod N from zero up, and
// u = k mod N + (m - 1) below zero. On either side, the next k has u + 1,
// wrapping from m - 1 to 0, and the largest u is the largest remainder.

// k % N, as C gives it: the sign of k, and the same for -N as for N.
std::int64_t remainder_of(std::int64_t k, std::uint64_t m)
{
    if (m > INT64_MAX) // m is 2^63: only the smallest k reaches it
        return k == INT64_MIN ? 0 : k;
    return k % static_cast<std::int64_t>(m);
}

// The two ways a round steps its lanes, s k at once, with s' = s mod m.
//   min:  u becomes the smaller of u + s' and u - (m - s'), both taken
//         modulo the lane. Where u + s' < m the second wraps round to at
//         least 2^w - m, above the first; otherwise it is u + s' - m, in
//         [0, m). That holds while u + s' < 2^w, so a lane of w bits serves
//         every m up to 2^(w - 1). The best so far is a max.
//   sign: for 64-bit lanes, where u < 2^63 is never negative as signed:
//         t = u + s' and d = t - m; u becomes d where d is not negative,
//         else t; and the best so far becomes u where u - best is not
//         negative. Each select reads a sign bit, so it needs no compare:
//         for the instruction sets that have no 64-bit min or max.
enum class step { min, sign };

// The largest u of n < 2^63 consecutive k from the one whose u is given, in
// lanes of type T, Bytes to a vector, Chains vectors side by side so that
// the CPU has independent chains of steps to overlap. Lane i of vector c starts at
// the k that is c * lanes + i after the first, and each round steps s k on,
// s being every lane of every vector. The k left over after the last whole
// round go one at a time.
//
// This is the one kernel. It is built for each instruction set by the
// functions below, into which it is inlined, in GCC's generic vectors,
// which each target lowers to its own instructions.
template <class T, int Bytes, int Chains, step Step>
[[gnu::always_inline]] inline std::uint64_t largest_u(std::uint64_t u, std::uint64_t n, std::uint64_t m)
{
    constexpr int lanes = Bytes / sizeof(T);
    constexpr std::uint64_t s = lanes * Chains;
    // For the min step, lanes wider than a byte hold u with its top bit
    // flipped and compare as signed, which orders them as unsigned values
    // are: SSE2 has a signed 16-bit min and no unsigned one, and the other
    // builds have both. Bytes compare as unsigned, which SSE2 has and signed
    // it has not.
    using Key = std::conditional_t<sizeof(T) == 1, T, std::make_signed_t<T>>;
    constexpr T flip = sizeof(T) == 1 || Step == step::sign ? 0 : T(T{1} << (8 * sizeof(T) - 1));
    typedef T Vec __attribute__((vector_size(Bytes)));  // where the lanes add and wrap
    typedef Key Keys __attribute__((vector_size(Bytes))); // where they compare

    auto next = [m](std::uint64_t v) { return v + 1 == m ? 0 : v + 1; };
    std::uint64_t top = 0;
    const std::uint64_t rounds = n / s;
    if (rounds != 0) {
        T first[s];
        for (std::uint64_t i = 0, v = u; i < s; ++i, v = next(v))
            first[i] = static_cast<T>(v ^ flip);
        Keys r[Chains], best[Chains];
#pragma GCC unroll 8
        for (int c = 0; c < Chains; ++c) {
            std::memcpy(&r[c], first + c * lanes, Bytes);
            best[c] = r[c];
        }
        const T plus = static_cast<T>(s % m), less = static_cast<T>(m - s % m);
        for (std::uint64_t i = 1; i < rounds; ++i)
#pragma GCC unroll 8
            for (int c = 0; c < Chains; ++c) {
                if constexpr (Step == step::min) {
                    const Keys up = (Keys)((Vec)r[c] + plus), down = (Keys)((Vec)r[c] - less);
                    r[c] = up < down ? up : down;
                    best[c] = best[c] > r[c] ? best[c] : r[c];
                } else {
                    const Keys up = (Keys)((Vec)r[c] + plus), down = (Keys)((Vec)up - (T)m);
                    r[c] = down < 0 ? up : down;
                    best[c] = (Keys)((Vec)r[c] - (Vec)best[c]) < 0 ? best[c] : r[c];
                }
            }
#pragma GCC unroll 8
        for (int c = 1; c < Chains; ++c)
            best[0] = best[0] > best[c] ? best[0] : best[c];
        for (int i = 0; i < lanes; ++i)
            top = std::max<std::uint64_t>(top, static_cast<T>(best[0][i] ^ flip));
        u = (u + rounds * s) % m; // u < 2^63 and n < 2^63: no overflow
    }
    for (std::uint64_t i = rounds * s; i < n; ++i, u = next(u))
        top = std::max(top, u);
    return top;
}

// A build of the kernel for one lane type: (u, n, m) as largest_u takes them.
using kernel = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint64_t);

// The most m that each lane type serves, narrowest first.
constexpr std::uint64_t lane_limit[] = {std::uint64_t{1} << 7, std::uint64_t{1} << 15, std::uint64_t{1} << 31,
                                        std::uint64_t{1} << 63};

// The narrowest lane type that serves m, as an index into lane_limit.
int lane_for(std::uint64_t m)
{
    int w = 0;
    while (m > lane_limit[w])
        ++w;
    return w;
}

// The portable build: six chains of 16-byte vectors, which SSE2 runs on
// x86-64 and any other target lowers to what it has; but 64-bit lanes one
// to a general register, four chains, since SSE2 has no 64-bit compare.
template <class T> std::uint64_t portable(std::uint64_t u, std::uint64_t n, std::uint64_t m)
{
    if constexpr (sizeof(T) == 8)
        return largest_u<T, 8, 4, step::sign>(u, n, m);
    else
        return largest_u<T, 16, 6, step::min>(u, n, m);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MIREL0_NO_VECTORS)
#define MIREL0_X86 1
// AVX2 has 16 registers of 32 bytes: six chains keep each one's remainder
// and best, the two constants and the two steps in registers. Eight would
// spill, to a stack that 64-bit Windows does not align for them.
template <class T> __attribute__((target("avx2"))) std::uint64_t avx2(std::uint64_t u, std::uint64_t n, std::uint64_t m)
{
    return largest_u<T, 32, 6, sizeof(T) == 8 ? step::sign : step::min>(u, n, m);
}

// AVX-512 has 32 registers of 64 bytes, and a min and a max of every lane
// type: eight chains. Twelve are slower.
template <class T>
__attribute__((target("avx512f,avx512bw"))) std::uint64_t avx512(std::uint64_t u, std::uint64_t n, std::uint64_t m)
{
    return largest_u<T, 64, 8, step::min>(u, n, m);
}
#endif

// Every build of the kernel, each for every lane type, best last.
struct kernel_set {
    const char *name;
    kernel lane[4]; // by lane type, as lane_limit
    bool (*runs_here)();
};

const kernel_set kernels[] = {
    {"portable",
     {portable<std::uint8_t>, portable<std::uint16_t>, portable<std::uint32_t>, portable<std::uint64_t>},
     [] { return true; }},
#ifdef MIREL0_X86
    {"avx2",
     {avx2<std::uint8_t>, avx2<std::uint16_t>, avx2<std::uint32_t>, avx2<std::uint64_t>},
     [] { return __builtin_cpu_supports("avx2") != 0; }},
#ifndef MIREL0_NO_AVX512
    {"avx512",
     {avx512<std::uint8_t>, avx512<std::uint16_t>, avx512<std::uint32_t>, avx512<std::uint64_t>},
     [] { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }},
#endif
#endif
};

// The largest remainder of n > 0 consecutive k from k0, all on one side of
// zero, by the build of the kernel given.
std::int64_t largest(kernel run, std::int64_t k0, std::uint64_t n, std::uint64_t m)
{
    const std::uint64_t offset = k0 < 0 ? m - 1 : 0;
    const std::uint64_t u = static_cast<std::uint64_t>(remainder_of(k0, m)) + offset;
    return static_cast<std::int64_t>(run(u, n, m) - offset);
}

// The one place the kernel is chosen: the best build this CPU runs, in the
// narrowest lanes that hold m.
kernel choose_kernel(std::uint64_t m)
{
    const kernel_set *best = &kernels[0];
    for (const kernel_set &k : kernels)
        if (k.runs_here())
            best = &k;
    return best->lane[lane_for(m)];
}

// A signal that asks the scan to stop. The scan's threads look at it
// between chunks; a handler may set it, as it is lock-free.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop(int sig) { stop_signal.store(sig, std::memory_order_relaxed); }

// on_stop in the place of the handler a signal had, and that one given back
// once the scan is over. A signal ignored at start keeps being ignored.
struct stop_on {
    int sig;
    bool taken = false;
#ifdef _WIN32
    void (*was)(int) = SIG_DFL;

    explicit stop_on(int s) : sig(s)
    {
        was = std::signal(sig, on_stop);
        if (was == SIG_IGN)
            std::signal(sig, SIG_IGN);
        taken = was != SIG_IGN && was != SIG_ERR;
    }

    void give_back()
    {
        if (taken)
            std::signal(sig, was);
        taken = false;
    }
#else
    struct sigaction was {};

    // Looked at before on_stop goes in, so that an ignored signal that
    // comes meanwhile is not caught. Neither call fails on SIGINT or
    // SIGTERM.
    explicit stop_on(int s) : sig(s)
    {
        struct sigaction mine {};
        mine.sa_handler = on_stop;
        sigemptyset(&mine.sa_mask);
        sigaction(sig, nullptr, &was);
        if (was.sa_handler != SIG_IGN) // a handler taking SA_SIGINFO is never SIG_IGN either
            taken = sigaction(sig, &mine, nullptr) == 0;
    }

    void give_back()
    {
        if (taken)
            sigaction(sig, &was, nullptr);
        taken = false;
    }
#endif
};

// A long scan's progress, on standard error where that is a terminal: one
// line, rewritten in place at most four times a second, and erased when the
// scan ends, so that a finished run leaves the terminal as it was. It shows
// only where the scan looks like taking more than two seconds. On the
// terminal, Ctrl-C (or SIGTERM) stops the scan and erases the line too
// before the program ends as the signal's own handler has it.
struct progress : kit::status_line {
    std::optional<stop_on> on_int, on_term;

    progress()
    {
        if (on) {
            on_int.emplace(SIGINT);
            on_term.emplace(SIGTERM);
        }
    }

    // Called now and then by the scan's first thread: done is never 0.
    void update(double done, double all)
    {
        const double spent = due();
        const double to_go = spent * (all - done) / done;
        if (spent < 0.5 || spent + to_go < 2)
            return;
        const char *unit = to_go < 120 ? "s" : to_go < 7200 ? "min" : "h";
        const double in_units = to_go < 120 ? to_go : to_go < 7200 ? to_go / 60 : to_go / 3600;
        char line[80];
        show(line, std::snprintf(line, sizeof line, "mirel0: %.0f%% done, about %.0f %s left", 100 * done / all,
                                 in_units, unit));
    }

    // The scan is over, or stopped: the line erased, the handlers given
    // back, and a signal that came meanwhile raised again for its own
    // handler, which ends the program as the signal would have. A signal
    // that comes later goes to that handler directly.
    void end()
    {
        erase();
        if (on) {
            on_int->give_back();
            on_term->give_back();
        }
        if (int sig = stop_signal.exchange(0, std::memory_order_relaxed); sig != 0)
            std::raise(sig);
    }
};

// The CPUs this process may run on, as many as the scan's threads: so
// taskset, a container's CPU set or a job's CPU affinity limits them. One
// where the system will not say.
[[maybe_unused]] unsigned cpus()
{
#ifdef _WIN32
    DWORD_PTR mine = 0, all = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &mine, &all) == 0)
        return 1;
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(mine)));
#else
    // A set of 1024 CPUs; sched_getaffinity refuses it only on a system of
    // more.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) // untaken 0: affinity
        return 1;                                      // unrun: affinity
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
}

// How a scan is shared out: threads, the first being the program's own,
// take chunks of this many values in turn, until none is left.
struct plan {
    unsigned threads;
    std::uint64_t chunk;
};

// Values a chunk, by lane type as lane_limit: half as many for lanes twice
// as wide, which step half as many k at once, so that a chunk takes a core
// about as long in each, a few milliseconds, and the last chunks, which
// some threads are still on while others have none left, cost little. A
// range of fewer than three chunks has one thread and starts none: a second
// thread on two chunks only broke even, and on three won a third.
[[maybe_unused]] constexpr std::uint64_t chunk_of[] = {std::uint64_t{1} << 28, std::uint64_t{1} << 27, std::uint64_t{1} << 26,
                                                       std::uint64_t{1} << 25};

// The plan for a range of values + 1 values in lanes of the type given.
plan plan_for(std::uint64_t values, int lane)
{
#ifdef MIREL0_TEST_THREADS
    // A test build: several threads and small chunks on any range, so that
    // the tables of short scans run the threads' path on every build.
    (void)values, (void)lane;
    return {MIREL0_TEST_THREADS, MIREL0_TEST_CHUNK};
#else
    const std::uint64_t chunk = chunk_of[lane];
    const std::uint64_t whole = values / chunk + (values % chunk == chunk - 1); // chunks in values + 1
    return {whole < 3 ? 1 : static_cast<unsigned>(std::min<std::uint64_t>(whole, std::max(cpus(), 1u))), chunk};
#endif
}

// The k from l to r as chunks, which the scan's threads take in turn: those
// below zero, then those from zero up, each side cut into chunks of its own
// from its first k, so that no chunk crosses zero.
struct range_work {
    const kernel run;
    const std::uint64_t m, chunk;
    std::int64_t from[2] = {};
    std::uint64_t values[2] = {}, chunks[2] = {};
    std::atomic<std::uint64_t> next{0}; // the chunk to take next, over both sides
    std::atomic<std::uint64_t> done{0}; // values scanned, for the progress

    range_work(std::int64_t l, std::int64_t r, std::uint64_t m_, std::uint64_t chunk_)
        : run(choose_kernel(m_)), m(m_), chunk(std::max<std::uint64_t>(chunk_, 2)) // 2^64 values: 2^63 chunks
    {
        if (l < 0)
            side(0, l, std::min<std::int64_t>(r, -1));
        if (r >= 0)
            side(1, std::max<std::int64_t>(l, 0), r);
    }

    void side(int s, std::int64_t a, std::int64_t b)
    {
        from[s] = a;
        values[s] = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
        chunks[s] = (values[s] - 1) / chunk + 1;
    }

    // The largest remainder of the chunks this thread takes, until none is
    // left or a signal stops the scan; the first thread shows the progress
    // as it goes. A chunk taken is scanned whole, so that the chunks from
    // next on are those left.
    std::int64_t take_chunks(progress *shown)
    {
        std::int64_t best = 0;
        const double all = static_cast<double>(values[0]) + static_cast<double>(values[1]);
        while (stop_signal.load(std::memory_order_relaxed) == 0) {
            std::uint64_t c = next.fetch_add(1, std::memory_order_relaxed);
            const int s = c < chunks[0] ? 0 : 1;
            if (s == 1 && (c -= chunks[0]) >= chunks[1])
                break;
            const std::uint64_t first = c * chunk, n = std::min(chunk, values[s] - first);
            best = std::max(best, largest(run, from[s] + static_cast<std::int64_t>(first), n, m));
            const std::uint64_t so_far = done.fetch_add(n, std::memory_order_relaxed) + n;
            if (shown != nullptr)
                shown->update(static_cast<double>(so_far), all);
        }
        return best;
    }
};

// The largest remainder of the chunks of w, taken by this thread and as
// many more as the plan has; where a thread cannot be started, those
// started take its chunks.
std::int64_t share_out(range_work &w, unsigned threads, progress &shown)
{
    std::vector<std::int64_t> best(threads, 0);
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back([&w, &best, t] { best[t] = w.take_chunks(nullptr); });
    } catch (...) { // std::system_error from a thread refused, or std::bad_alloc
    }
    best[0] = w.take_chunks(&shown);
    for (std::thread &h : helpers)
        h.join();
    return *std::max_element(best.begin(), best.end());
}

// Tries every k from L to R, R included even where it is the largest value,
// on as many threads as pay.
void scan()
{
    if (L > R)
        return;
    const std::uint64_t m = N < 0 ? 0 - static_cast<std::uint64_t>(N) : static_cast<std::uint64_t>(N);
    // One less than the count of values, which may be 2^64.
    const std::uint64_t values = static_cast<std::uint64_t>(R) - static_cast<std::uint64_t>(L);
    const plan p = plan_for(values, lane_for(m));
    range_work w(L, R, m, p.chunk);
    progress shown;
    Ans = std::max(Ans, share_out(w, p.threads, shown));
    shown.end();
    // Left, if any, where a signal stopped the scan and its own handler let
    // the program go on.
    Ans = std::max(Ans, w.take_chunks(nullptr));
}

// Writes the answer, a line of at most 22 bytes.
void write_output()
{
    char line[32];
    int len = std::snprintf(line, sizeof line, "%lld%s", static_cast<long long>(Ans), kit::eol);
    if (replace::commit_output(line, static_cast<std::size_t>(len)) != 0)
        die("cannot write mirel0.out", std::strerror(errno));
}

// What --help shows.
constexpr char usage[] = "Usage: mirel0 [--help | --version]\n"
                        "Reads N, L and R from mirel.in in the current directory and writes the\n"
                        "largest k mod N over every k from L to R to mirel0.out. Run it with no\n"
                        "argument; its manual page, " KIT_MANUAL("mirel0") ", says more.\n";

} // namespace

int main(int argc, char **argv)
{
    kit::start(argc, argv, "mirel0", usage);
    open_in();
    read_input();
    // Opened only once the input is known to be good, so that a bad input
    // makes no new file at all.
    open_out();
    scan();
    write_output();
    return 0;
}
