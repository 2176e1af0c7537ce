// dovak222: reads a row of 0/1 items from dovak3.in, takes the front item of
// every block in batches of rounds, and writes the taken item numbers to
// dovak.out.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif
// SSE2 is in every x86-64 CPU; a build without it, or told not to use it,
// scans the row eight bytes to a word instead.
#if defined(__SSE2__) && !defined(DOVAK222_NO_VECTORS)
#define DOVAK222_SSE2 1
#include <emmintrin.h>
#endif

// The row's words are loaded, and dovak.out's stored, little end first: the
// machines the kit is for (x86-64, on Windows and Linux) all are so.
static_assert(std::endian::native == std::endian::little, "dovak222 loads and stores words little end first");

namespace {

// The most rounds one batch runs, and where its search for the smallest
// block starts.
constexpr std::int32_t N = 200009;

// The items of block b of the row (the b-th run from the left) are the run
// lo to end of slot b, all of one kind; a run is spent once lo passes end.
// Item numbers stay below the top bit of U, so lo can pass end without
// overflow, and end leaves that bit for the kind.
template <class U> struct run_of {
    U lo;
    U end : 8 * sizeof(U) - 1, kind : 1;
};

// A live block. The live list only ever loses blocks, and a merge joins a
// block to the one after it, so a live block's queue is the unspent runs from
// slot at up to the slot of the next live block, in slot order: absorbing a
// block hands over its runs without moving them. The run at slot at is always
// one of the block's own, which gives the block its kind.
template <class U, class S> struct node_of {
    S num; // items not yet accounted for by a batch
    U at;  // no run before this slot holds any of our items
};

// The tables' two layouts: fields of 32 bits, and of 16 for a row of at
// most short_row items, whose item numbers, counts and slots all fit them.
// A row of the generator's size is short, and half the bytes are half the
// pages to touch, each a page fault.
template <class U, class S> struct layout {
    using run = run_of<U>;
    using node = node_of<U, S>;
    static run make_run(std::int64_t first, std::int64_t last, bool kind)
    {
        return {static_cast<U>(first), static_cast<U>(last), kind};
    }
    static node make_node(std::int32_t num, std::uint32_t at) { return {static_cast<S>(num), static_cast<U>(at)}; }
};
using wide = layout<std::uint32_t, std::int32_t>;
using narrow = layout<std::uint16_t, std::int16_t>;
constexpr std::int64_t short_row = 32767;

// dovak.out is written only once the row is read, so the two share a
// buffer: fewer pages to touch on a short run. It is defined first: g++
// lays out zeroed variables last to first, so those defined after it come
// below it, on the page where the initialised ones end, rather than on a
// page of their own past its end.
unsigned char ibuf[1 << 16], *const obuf = ibuf;

template <class L> typename L::run *runs; // slot 0 is unused; blocks take slots 1 to all
std::size_t slots;                        // slots runs has room for
template <class L> typename L::node *a;   // the live list from slot 1, in row order, kept without gaps
std::size_t live;                         // blocks in it
bool fresh = true;                        // before the first tidy pass, the runs are the blocks
std::int32_t all;                         // blocks made, and the highest slot
std::int32_t cnt;                         // drops when a block empties, not when one is absorbed
std::int32_t m = N;                       // rounds in the next batch: the smallest num, at most N
std::int32_t smallest;                    // live blocks whose num is m, which the next batch empties
int fin = -1, fout = -1;                  // dovak3.in and dovak.out

std::size_t ipos, ilen;
std::int64_t taken; // bytes read from dovak3.in so far
std::size_t touched; // the most of ibuf one read has filled
unsigned char *olimit = obuf + sizeof ibuf - 16;
bool ieof;

// How a failure ends the program; the fuzzing driver, which runs input
// after input in one process, goes on to its next input instead.
#ifndef DOVAK222_EXIT
#define DOVAK222_EXIT std::exit
#endif

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "dovak222: %s: %s\n", what, why);
    DOVAK222_EXIT(1);
}

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they are
// not, so that no file opened later takes a standard stream's place: with
// standard error closed, dovak.out would be opened as descriptor 2 and take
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

// The two files are the system's own descriptors, without a C stream: a
// stream costs a short run more to set up than it saves. Windows has the
// same calls under other names, and opens in text mode unless told not to.
#ifdef _WIN32
int open_file(const char *name, int flags) { return _open(name, flags | _O_BINARY, _S_IREAD | _S_IWRITE); }
long read_file(int fd, void *p, std::size_t n) { return _read(fd, p, static_cast<unsigned>(n)); }
int close_file(int fd) { return _close(fd); }
#else
int open_file(const char *name, int flags) { return open(name, flags, 0666); }
long read_file(int fd, void *p, std::size_t n) { return read(fd, p, n); }
int close_file(int fd) { return close(fd); }
#endif

void open_in()
{
    fin = open_file("dovak3.in", O_RDONLY);
    if (fin == -1)
        die("cannot open dovak3.in", std::strerror(errno));
}

// Refills the buffer. The byte 0x1A ends the row file, as it ends a text
// file for a Windows program: the read that meets it and every later one
// give the end of input, on every platform.
bool fill()
{
    if (ieof)
        return false;
    ipos = 0;
    long got;
    while ((got = read_file(fin, ibuf, sizeof ibuf)) == -1)
        if (errno != EINTR)
            die("cannot read dovak3.in", std::strerror(errno));
    ilen = static_cast<std::size_t>(got);
    taken += static_cast<std::int64_t>(ilen);
    touched = std::max(touched, ilen);
    if (const void *z = std::memchr(ibuf, 0x1a, ilen)) {
        ilen = static_cast<std::size_t>(static_cast<const unsigned char *>(z) - ibuf);
        ieof = true;
        return ilen != 0;
    }
    if (ilen == 0)
        ieof = true;
    return ilen != 0;
}

bool at_end() { return ipos == ilen && !fill(); }

constexpr int eof = -1;

// The next character of the row file. A carriage return before a line feed
// is dropped, as a Windows text-mode stream drops it, so a row written on
// either platform reads the same.
int get()
{
    if (at_end())
        return eof;
    int c = ibuf[ipos++];
    if (c == '\r' && !at_end() && ibuf[ipos] == '\n')
        c = ibuf[ipos++];
    return c;
}

// Characters are compared as single bytes, so the end of input and the
// byte 0xFF are one and the same character.
unsigned char byte(int c) { return static_cast<unsigned char>(c); }

bool digit(int c) { return c >= '0' && c <= '9'; }

// Reads the count: skips up to the first digit, and consumes the one
// non-digit that ends it. No sign is recognised.
std::int32_t rd()
{
    int c;
    do {
        c = get();
        if (c == eof)
            die("bad count in dovak3.in", "no digit before the end of the file");
    } while (!digit(c));
    std::int32_t v = 0;
    for (; digit(c); c = get()) {
        int d = c - '0';
        if (v > (INT32_MAX - d) / 10)
            die("bad count in dovak3.in", "larger than 2147483647");
        v = v * 10 + d;
    }
    return v;
}

// The items a run has left. end is widened first: as a bit-field it would
// otherwise be promoted to int, and end + 1 overflow at the last item.
template <class R> std::int32_t left(const R &r) { return static_cast<std::int32_t>(std::uint32_t{r.end} + 1 - r.lo); }

// Counts a block of the given length towards the first batch's m, the least
// length but at most N, and smallest, how many blocks have it: until the
// first tidy pass the runs are the blocks, and so they are counted as they
// are made. Later batches have theirs from the tidy pass.
void count_block(std::int64_t length, std::int32_t &least, std::int32_t &many)
{
    if (length < least)
        least = static_cast<std::int32_t>(length), many = 0;
    many += length == least;
}

// Room for n T, for the runs or the live list, moved from old, which has
// room for had, where old is not null; null where there is not so much
// memory. Nothing here needs C++'s exceptions, so the program starts
// without their set-up. On Linux the tables are mapped from the system
// directly: the C library's allocator would cost a short run more to set up
// than a table's own pages do. Linux is also asked to back a large table
// with 2 MiB pages where it can: millions of runs would otherwise cost a
// page fault for every 4 KiB, a good part of a long row's time. Only the
// pages touched count, either way. Elsewhere the tables come from realloc.
template <class T> T *table(T *old, std::size_t had, std::size_t n)
{
    // n is below 2^31 and T at most 8 bytes: n * sizeof(T) cannot overflow.
    static_assert(sizeof(std::size_t) == 8 && sizeof(T) <= 8);
#ifdef __linux__
    void *p = old == nullptr ? mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : mremap(old, had * sizeof(T), n * sizeof(T), MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        return nullptr;
    auto *t = static_cast<T *>(p);
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    if (n * sizeof(T) >= 4 * huge) {
        auto from = (reinterpret_cast<std::uintptr_t>(t) + huge - 1) & ~(huge - 1);
        auto to = (reinterpret_cast<std::uintptr_t>(t + n)) & ~(huge - 1);
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // a hint: no matter if refused
    }
#else
    (void)had;
    auto *t = static_cast<T *>(std::realloc(old, n * sizeof(T)));
#endif
    return t;
}

[[noreturn]] void out_of_memory() { die("cannot hold dovak3.in", "out of memory"); }

// Moves the runs to twice the room, where the size of the row file could
// not be known beforehand.
template <class L> void grow()
{
    std::size_t more = std::max<std::size_t>(2 * slots, 4096);
    auto *moved = table(runs<L>, slots, more);
    if (moved == nullptr)
        out_of_memory();
    runs<L> = moved;
    slots = more;
}

// Makes the next block from the items first to last, all of character c.
// Slot 0 is already in place.
template <class L> void make_block(unsigned char c, std::int64_t first, std::int64_t last)
{
    if (all == INT32_MAX - 1) [[unlikely]]
        die("cannot hold dovak3.in", "too many blocks");
    if (static_cast<std::size_t>(all) + 1 == slots) [[unlikely]]
        grow<L>();
    ++all;
    runs<L>[static_cast<std::size_t>(all)] = L::make_run(first, last, c == '1');
    count_block(last - first + 1, m, smallest);
}

// The separator and the value of the next item, where both are plain bytes
// already in the buffer; false where get() must decide.
bool quick_item(unsigned char &c)
{
    if (ilen - ipos < 2 || ibuf[ipos] == '\r' || ibuf[ipos + 1] == '\r')
        return false;
    c = ibuf[ipos + 1];
    ipos += 2;
    return true;
}

constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;

// The change finders. Each sets bit k of moved where item k of the 32 items
// whose separators and values are the 64 bytes at p differs from the item
// before it (for item 0, from `before`), byte 2k + 1 being item k's value;
// each returns false, moved unset, where a carriage return is among the 64
// bytes. One works on words of eight bytes and runs anywhere; the other
// uses SSE2, which every x86-64 CPU has.

// The high bit of each byte of w that is not zero, and no other bit.
std::uint64_t nonzero_bytes(std::uint64_t w)
{
    return (((w & ~highs) + ~highs) | w) & highs;
}

// Words of eight bytes, the first byte lowest: a little-endian load.
[[maybe_unused]] bool changes_words(const unsigned char *p, unsigned char before, std::uint32_t &moved)
{
    std::uint64_t w[8], cr = 0;
    for (int j = 0; j < 8; ++j) {
        std::memcpy(&w[j], p + 8 * j, 8);
        cr |= ~nonzero_bytes(w[j] ^ ones * '\r');
    }
    if ((cr & highs) != 0)
        return false;
    moved = 0;
    std::uint64_t last = before; // the item before word j
    for (int j = 0; j < 8; ++j) {
        std::uint64_t x = nonzero_bytes(w[j] ^ (w[j] << 16 | last << 8)) & 0x8000800080008000;
        // The four flags, at bits 15, 31, 47 and 63, gathered to bits 45 to 48.
        moved |= static_cast<std::uint32_t>(((x >> 15) * 0x0000200040008001) >> 45 & 0xf) << 4 * j;
        last = w[j] >> 56;
    }
    return true;
}

#ifdef DOVAK222_SSE2
bool changes_sse2(const unsigned char *p, unsigned char before, std::uint32_t &moved)
{
    __m128i v[4], cr = _mm_setzero_si128();
    for (int j = 0; j < 4; ++j) {
        v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * j));
        cr = _mm_or_si128(cr, _mm_cmpeq_epi8(v[j], _mm_set1_epi8('\r')));
    }
    if (_mm_movemask_epi8(cr) != 0)
        return false;
    // Each value against the one two bytes lower, the item before; the
    // odd bytes' answers, moved to the low half of their 16-bit lanes, are
    // packed to one byte an item.
    __m128i same[4], lower = _mm_cvtsi32_si128(before << 8);
    for (int j = 0; j < 4; ++j) {
        __m128i shifted = _mm_or_si128(_mm_slli_si128(v[j], 2), lower);
        same[j] = _mm_srli_epi16(_mm_cmpeq_epi8(v[j], shifted), 8);
        lower = _mm_srli_si128(v[j], 14);
    }
    auto first = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packus_epi16(same[0], same[1])));
    auto second = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packus_epi16(same[2], same[3])));
    moved = ~(first | second << 16);
    return true;
}
#endif

// The one place the finder is chosen. The SSE2 one pays 0.7% on a row of
// 20000 items and 2.7% on one of 10^7.
#ifdef DOVAK222_SSE2
constexpr auto changes = changes_sse2;
#else
constexpr auto changes = changes_words;
#endif

// The size of the file open as fd, in 64 bits on every platform, as a row
// file may pass 2 GiB and long is 32 bits on Windows; -1 where it is not a
// plain file.
std::int64_t file_size(int fd)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return -1;
#else
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
#endif
    return static_cast<std::int64_t>(st.st_size);
}

// Makes room for as many blocks as the row can have, so the runs never move
// while they grow: at most one a value present, and one more for the items
// past the end of the file. Room that is never used is never touched.
template <class L> void reserve(std::int64_t n)
{
    std::int64_t size = file_size(fin);
    if (size < 0)
        return; // not a plain file: let the runs grow as they must
    std::int64_t left = static_cast<std::int64_t>(ilen - ipos) + (ieof ? 0 : std::max<std::int64_t>(size - taken, 0));
    auto most = static_cast<std::size_t>(std::min(n, left / 2 + 1) + 1);
    runs<L> = table<typename L::run>(nullptr, 0, most + 1);
    if (runs<L> != nullptr) // else far more than a row like this needs: grow instead
        slots = most + 1;
}

// Reads the row of n items by position, after its count: item 1 follows the
// count's terminator, and one separator is skipped before each later item,
// whatever it is. Items past the end of the file read as the end of input:
// one last run of kind 0.
template <class L> void build(std::int64_t n)
{
    using run = typename L::run;
    reserve<L>(n);
    if (slots == 0)
        grow<L>();
    runs<L>[0] = L::make_run(1, 0, false);
    std::int64_t start = 1, i = 2;
    unsigned char c = byte(get());
    while (i <= n) {
        // Thirty-two items at a time while the 64 bytes from ipos are their
        // separators and values, none of them a carriage return: byte 2k + 1
        // is item i + k. Bit k of moved is set where item i + k differs from
        // the one before; one loop over those bits per 32 items, rather than
        // one per item or per word, costs fewer mispredicted branches. The
        // blocks are made here directly while there is room for 32 more and
        // they are far from too many, which make_block would otherwise check.
        while (n - i >= 31 && ilen - ipos >= 64 && static_cast<std::size_t>(all) + 33 < slots && all < INT32_MAX - 64) {
            std::uint32_t moved;
            if (!changes(ibuf + ipos, c, moved))
                break;
            run *r = runs<L> + all;
            std::int32_t least = m, many = smallest;
            for (; moved != 0; moved &= moved - 1) {
                int k = std::countr_zero(moved);
                *++r = L::make_run(start, i + k - 1, c == '1');
                count_block(i + k - start, least, many);
                start = i + k;
                c = ibuf[ipos + 2 * k + 1];
            }
            m = least, smallest = many;
            all = static_cast<std::int32_t>(r - runs<L>);
            ipos += 64;
            i += 32;
        }
        if (i > n)
            break;
        unsigned char next;
        if (!quick_item(next)) {
            if (at_end()) {
                // Every later read is the end of input too: items i to n are alike.
                next = byte(eof);
                if (next != c)
                    make_block<L>(c, start, i - 1), start = i, c = next;
                break;
            }
            get();
            next = byte(get());
        }
        if (next != c) {
            make_block<L>(c, start, i - 1);
            c = next;
            start = i;
        }
        ++i;
    }
    make_block<L>(c, start, n);
    cnt = all;
}

// Takes all the memory the batches will need, the live list, before
// dovak.out is opened: running out of memory then leaves an earlier
// dovak.out as it was. Slot 0 is a stand-in before the first block, which
// the tidy pass needs.
//
// Where the runs' table has room left for it, as it has when the row's
// blocks are longer than an item or two, the list takes that room, right
// after the last run: a table less to ask for, and a page less to touch.
template <class L> void reserve_live_list()
{
    using run = typename L::run;
    using node = typename L::node;
    std::size_t n = static_cast<std::size_t>(all) + 1;
    if (slots - n >= n) {
        static_assert(sizeof(node) == sizeof(run) && alignof(node) == alignof(run));
        a<L> = reinterpret_cast<node *>(runs<L> + n); // never used as runs
    } else {
        a<L> = table<node>(nullptr, 0, n);
        if (a<L> == nullptr)
            out_of_memory();
    }
    a<L>[0] = L::make_node(0, 0);
}

// dovak.out is a text file of the platform's, whose line end is CR LF on
// Windows. It is written in binary, line ends and all, so that what each
// write did is the system's own answer.
#ifdef _WIN32
constexpr char eol[] = "\r\n";
#else
constexpr char eol[] = "\n";
#endif

// obuf is the only buffer of dovak.out: nothing is allocated once it is
// open.
void open_out()
{
    fout = open_file("dovak.out", O_WRONLY | O_CREAT | O_TRUNC);
    if (fout == -1)
        die("cannot open dovak.out", std::strerror(errno));
    // A row file that filled half the buffer or more, but not all of it, has
    // touched only those pages, and each page touched afresh costs a page
    // fault: dovak.out is then written from the pages the row touched, to the
    // end of the one that holds its last byte, at the cost of fewer bytes a
    // write. A smaller row would cost too many more writes.
    if (touched >= sizeof ibuf / 2) {
        auto end = (reinterpret_cast<std::uintptr_t>(ibuf + touched) + 4095) & ~std::uintptr_t{4095};
        olimit = obuf + std::min<std::uintptr_t>(sizeof ibuf, end - reinterpret_cast<std::uintptr_t>(ibuf)) - 16;
    }
}

// Writes what it can of n bytes at p to fd; 0 with errno set where it
// writes nothing. The Windows C library reports a short write as a failure,
// and loses both how much it wrote and why, so there the system is asked
// directly; where it writes nothing, one byte through the C library, which
// cannot be short, either goes through or sets errno from the system's own
// error.
std::size_t write_some(int fd, const unsigned char *p, std::size_t n)
{
#ifdef _WIN32
    DWORD wrote = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (WriteFile(h, p, static_cast<DWORD>(n < (1u << 30) ? n : 1u << 30), &wrote, nullptr) && wrote != 0)
        return wrote;
    return _write(fd, p, 1) == 1 ? 1 : 0;
#else
    ssize_t wrote;
    while ((wrote = write(fd, p, n)) == -1 && errno == EINTR) {
    }
    return wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
#endif
}

// Writes out obuf up to end. After a short write errno need not say why, so
// the rest is tried again until a write makes no progress: that one sets
// errno to the true reason.
unsigned char *flush(unsigned char *end)
{
    for (unsigned char *at = obuf; at < end;) {
        std::size_t wrote = write_some(fout, at, static_cast<std::size_t>(end - at));
        if (wrote == 0)
            die("cannot write dovak.out", std::strerror(errno));
        at += wrote;
    }
    return obuf;
}

// Room at p for one more number or line end: the writers below store whole
// words, up to 16 bytes from where they start.
unsigned char *room(unsigned char *p) { return p > olimit ? flush(p) : p; }

// w stored as eight bytes, the lowest first.
void store8(unsigned char *p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// The eight decimal digits of x, below 10^8, one to a byte, the most
// significant lowest: two groups of four, then four pairs, then eight
// digits, each step dividing every lane by a multiply and a shift that are
// exact over the lane's range.
std::uint64_t digits8(std::uint32_t x)
{
    std::uint64_t v = x / 10000 | std::uint64_t{x % 10000} << 32;
    std::uint64_t high = (v * 10486) >> 20 & 0x0000007f0000007f;
    v = high | (v - high * 100) << 16;
    high = (v * 103) >> 10 & 0x000f000f000f000f;
    return high | (v - high * 10) << 8;
}

// The bytes of w in the other order, in one instruction.
std::uint64_t swap8(std::uint64_t w) { return __builtin_bswap64(w); }

// The digits of each number below 100, last digit lowest, one to a byte,
// from the second byte up: the lowest holds the space after the number.
constexpr auto small_steps = [] {
    std::array<std::uint32_t, 100> t{};
    for (unsigned k = 0; k < 100; ++k)
        t[k] = (k % 10 | (k / 10) << 8) << 8;
    return t;
}();

// Each digit byte biased by 0xF6, so that it carries as a decimal digit
// does, and the lowest byte a space biased as the digits' '0' is.
constexpr std::uint64_t carry_bias = (ones - 1) * 0xf6 | (' ' + 0xf6 - '0');

// The powers of 10 from 10^1 to 10^9: tens[k - 1] is the least number of
// more than k digits.
constexpr auto tens = [] {
    std::array<std::uint32_t, 9> t{};
    std::uint32_t v = 1;
    for (auto &x : t)
        x = v *= 10;
    return t;
}();

// The least number of more digits than the odometer below holds.
constexpr std::uint32_t odometer_top = 10000000;

// Writes the digits of x above its seven lowest, for x of eight to ten
// digits.
[[gnu::noinline]] unsigned char *put_high(unsigned char *p, std::uint32_t x)
{
    std::uint32_t high = x / odometer_top;
    if (high >= 100)
        *p++ = static_cast<unsigned char>('0' + high / 100);
    if (high >= 10)
        *p++ = static_cast<unsigned char>('0' + high / 10 % 10);
    *p++ = static_cast<unsigned char>('0' + high % 10);
    return p;
}

// The writer of dovak.out's numbers and line ends, into obuf. The numbers of
// a round mostly come a little above the one before, so the writer keeps
// the last one's seven lowest digits and the space after them as an odometer
// word: the space lowest, then the digits, last digit first, each byte the
// digit plus 0xF6. Adding the step to the next number then carries from
// byte to byte as plain addition does, and only the bytes that carried need
// their bias back; the number and its space are one store, and the digits
// above those seven, where there are any, one more. The numbers after a
// large step are made from scratch.
//
// Copied into a local for a batch, where nothing but inlined code touches
// it, so that the compiler keeps it in registers: no byte written through p
// can alias it there.
struct writer {
    unsigned char *p = obuf;        // where the next byte goes
    std::uint32_t last = 0;         // the number written last
    std::uint64_t odo = carry_bias; // its low digits and space, as above
    std::uint32_t advance = 2;      // how many of those bytes are written
    std::uint32_t shift = 48;       // 8 times the odometer's bytes above them
    std::uint32_t longer = 10;      // the least number of more digits, at most odometer_top

    // Writes x as "%d " would. Each store is a whole word; what it writes
    // past the number is overwritten by what follows.
    void put(std::uint32_t x)
    {
        p = room(p);
        std::uint32_t step = x - last;
        last = x;
        if (step < 100) [[likely]] {
            odo += small_steps[step];
            // The bytes that carried hold the bare digit, high bit clear: 0xF6
            // goes back on each, which crosses no byte. A carry out of the
            // seventh digit is lost: put_high writes the digits above it from
            // x itself.
            odo += ((~odo & highs) >> 7) * 0xf6;
            if (x >= longer) [[unlikely]] {
                // Once past seven digits, every number lands here until a
                // large step down.
                if (x >= odometer_top)
                    p = put_high(p, x);
                else
                    while (x >= longer) { // a step of up to 99 may pass two powers of 10
                        longer = tens[advance++ - 1];
                        shift -= 8;
                    }
            }
        } else {
            // Made afresh; the leading zeros are bytes from the low end, and
            // 0 keeps one digit. Above seven digits all seven are written.
            std::uint32_t low = x;
            if (x >= odometer_top) {
                p = put_high(p, x);
                low = x % odometer_top;
            }
            std::uint64_t d = digits8(low);
            odo = (swap8(d) << 8) + carry_bias;
            auto zeros = x >= odometer_top ? 1 : static_cast<std::uint32_t>(std::countr_zero(d | std::uint64_t{1} << 56)) / 8;
            advance = 9 - zeros;
            shift = 8 * (zeros - 1);
            longer = tens[7 - zeros];
        }
        // Each byte less 0xF6 plus '0'; none borrows.
        store8(p, swap8(odo - ones * (0xf6 - '0')) >> shift);
        p += advance;
    }

    void endl()
    {
        p = room(p);
        std::memcpy(p, eol, sizeof eol - 1);
        p += sizeof eol - 1;
    }
};

writer out; // where dovak.out stands between batches

// Takes the front item of block b's queue, and gives its kind, which is the
// block's: the spent runs before it are skipped for good.
template <class R, class B> std::uint32_t take(R *r, B &b, std::uint32_t &kind)
{
    std::uint32_t s = b.at;
    while (r[s].lo > r[s].end)
        ++s;
    b.at = s;
    kind = r[s].kind;
    return r[s].lo++;
}

// A step of the branch-free tidy pass, by the open kind (below), the
// block's kind and whether it is empty, at open kind * 4 + kind * 2 + empty:
// all ones where the block is absorbed, whether it is kept, and the next
// open kind, times 4. An empty block changes nothing.
struct tidy_step {
    std::uint32_t absorbed;
    std::uint8_t kept, next;
};

constexpr auto tidy_steps = [] {
    std::array<tidy_step, 12> t{};
    for (unsigned open = 0; open < 3; ++open)
        for (unsigned k = 0; k < 2; ++k) {
            bool same = open == k;
            t[open * 4 + k * 2] = {same ? ~0u : 0u, !same, static_cast<std::uint8_t>(4 * (same ? 2 : k))};
            t[open * 4 + k * 2 + 1] = {0, 0, static_cast<std::uint8_t>(4 * open)};
        }
    return t;
}();

// The tidy pass, block by block in row order: it drops the emptied blocks
// and merges neighbours of equal kind pairwise, so a block that has just
// absorbed its neighbour is not compared again in the pass. It closes up the
// live list in place, never past the block being read.
//
// Where the emptied blocks are few or nearly all, what the pass meets is
// predictable and it branches on it. Where they are mixed (a random row's
// are), a mispredicted branch a block or two would cost more than the pass
// itself, and it takes no branch instead: each block is stored at the end of
// the list and stays only when it is kept; the block before takes its items
// when it is absorbed, and none when it is empty.
template <class L, bool Mixed> struct tidy {
    using node = typename L::node;
    node *end; // one past the last block kept; end[-1] always exists
    // Four times the kind of end[-1] while it may still absorb the next
    // block, and four times 2, no kind, once it has absorbed one, or for the
    // stand-in before the list: its row of tidy_steps.
    std::uint32_t open_row = 8;

    void add(node b, std::uint32_t k)
    {
        if constexpr (Mixed) {
            // What the block does, from a table rather than from choices:
            // the compiler would branch on those.
            const tidy_step &step = tidy_steps[open_row + k * 2 + (b.num == 0)];
            *end = b;
            end[-1].num += static_cast<std::int32_t>(static_cast<std::uint32_t>(b.num) & step.absorbed);
            end += step.kept;
            open_row = step.next;
        } else if (b.num == 0) {
            return;
        } else if (open_row == 4 * k) {
            end[-1].num += b.num;
            open_row = 8;
        } else {
            *end++ = b;
            open_row = 4 * k;
        }
    }
};

// Whether a pass over count blocks of which emptied empty is mixed, as above.
bool mixed(std::size_t count, std::size_t emptied)
{
    return emptied > count / 32 && count - emptied > count / 32;
}

// Ends a tidy pass that kept the blocks of the live list up to end, and
// finds the next batch's m and smallest.
template <class L> void tidied(const typename L::node *end)
{
    const auto *list = a<L> + 1;
    live = static_cast<std::size_t>(end - list);
    std::int32_t least = N;
    for (const auto *b = list; b != end; ++b)
        least = std::min<std::int32_t>(least, b->num);
    std::int32_t many = 0;
    for (const auto *b = list; b != end; ++b)
        many += b->num == least;
    m = least;
    smallest = many;
}

// The rounds of a batch but its last, over the fresh runs or the live list.
// These and the last round below are functions of their own, with the
// writer passed in and out by value, so that the compiler has registers to
// spare for it.
template <class L> [[gnu::noinline]] writer first_rounds(writer w, std::int32_t rounds, bool lines)
{
    auto *r = runs<L>;
    auto *list = a<L> + 1;
    std::uint32_t k;
    for (std::int32_t round = 1; round < rounds; ++round) {
        if (fresh)
            for (std::int32_t s = 1; s <= all; ++s)
                w.put(r[s].lo++);
        else
            for (std::size_t i = 0; i < live; ++i)
                w.put(take(r, list[i], k));
        if (lines)
            w.endl();
    }
    return w;
}

// The last round over the fresh runs, with the first tidy pass, which makes
// the live list.
template <class L, bool Mixed> writer last_fresh_round(writer w, std::int32_t rounds)
{
    auto *r = runs<L>;
    tidy<L, Mixed> t{a<L> + 1};
    if (rounds != 0)
        for (std::int32_t s = 1; s <= all; ++s) {
            w.put(r[s].lo++);
            t.add(L::make_node(left(r[s]), static_cast<std::uint32_t>(s)), r[s].kind);
        }
    else // a row of no items
        for (std::int32_t s = 1; s <= all; ++s)
            t.add(L::make_node(left(r[s]), static_cast<std::uint32_t>(s)), r[s].kind);
    tidied<L>(t.end);
    return w;
}

// The last round over the live list, with the tidy pass. Every live block
// holds an item, so rounds is at least 1.
template <class L, bool Mixed> writer last_live_round(writer w, std::int32_t rounds)
{
    auto *r = runs<L>;
    auto *list = a<L> + 1;
    tidy<L, Mixed> t{list};
    std::uint32_t k;
    for (auto *b = list, *last = list + live; b != last; ++b) {
        auto next = *b;
        w.put(take(r, next, k));
        next.num = static_cast<decltype(next.num)>(next.num - rounds);
        t.add(next, k);
    }
    tidied<L>(t.end);
    return w;
}

// The last round of a batch, tidy pass and all, in the form that suits it.
template <class L> [[gnu::noinline]] writer last_round(writer w, std::int32_t rounds)
{
    std::size_t count = fresh ? static_cast<std::size_t>(all) : live;
    if (mixed(count, static_cast<std::size_t>(smallest)))
        return fresh ? last_fresh_round<L, true>(w, rounds) : last_live_round<L, true>(w, rounds);
    return fresh ? last_fresh_round<L, false>(w, rounds) : last_live_round<L, false>(w, rounds);
}

// One batch, m rounds, then the tidy pass, which runs with the last round:
// each block is tidied as soon as its last item of the batch is taken. Until
// the first tidy pass every block is a fresh run of its own, and the batch
// takes from the runs themselves; that pass makes the live list.
template <class L> void batch()
{
    cnt -= smallest;
    // The line rule follows cnt as it stands now, for the whole batch.
    bool lines = cnt == 1;
    std::int32_t rounds = m;
    if (!fresh && live == 0) {
        out.endl(); // rounds over an empty list write nothing
        return;
    }
    writer w = first_rounds<L>(out, rounds, lines);
    w = last_round<L>(w, rounds);
    fresh = false;
    if (rounds != 0 && lines)
        w.endl();
    if (!lines)
        w.endl();
    out = w;
}

void close_out()
{
    flush(out.p);
    if (close_file(fout) != 0)
        die("cannot write dovak.out", std::strerror(errno));
}

// Solves a row of n items, whose count is read, with tables of layout L.
template <class L> void solve(std::int64_t n)
{
    build<L>(n);
    close_file(fin);
    reserve_live_list<L>();
    // Opened only once the row is read, so a row that cannot be read leaves
    // an earlier dovak.out as it was.
    open_out();
    // The loop stops after the ninth batch, or after the batch that leaves
    // cnt at 1, even while blocks still hold items.
    for (int t = 1;; ++t) {
        batch<L>();
        if (t == 9 || cnt == 1)
            break;
    }
    close_out();
}

} // namespace

int main()
{
    standard_streams();
    open_in();
    std::int64_t n = rd();
    if (n <= short_row)
        solve<narrow>(n);
    else
        solve<wide>(n);
    return 0;
}
