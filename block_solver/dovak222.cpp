// dovak222: reads a row of 0/1 items from dovak3.in, takes the front item of
// every block in batches of rounds, and writes the taken item numbers to
// dovak.out.

// Files past 2 GiB on 32-bit systems too: their open, fstat and write calls
// otherwise refuse them. No effect where those are 64-bit already.
#define _FILE_OFFSET_BITS 64

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mman.h>
#endif
// SSE2 is in every x86-64 CPU; a build without it, or told not to use it,
// scans the row eight bytes to a word instead.
#if defined(__SSE2__) && !defined(DOVAK222_NO_VECTORS)
#define DOVAK222_SSE2 1
#include <emmintrin.h>
#endif

#include "arguments.hpp"
#include "kit.hpp"
#include "number_writer.hpp"
#include "replace.hpp"

namespace {

// ---- tables and state

// The most rounds one batch runs, and where its search for the smallest
// block starts.
constexpr std::int32_t N = 200009;

// The items of block b of the row (the b-th run from the left) are the run
// lo to end of slot b, all of one kind; a run is spent once lo passes end.
// Item numbers stay below 2^31, so lo can pass end without overflow, and
// end leaves the top bit for the kind.
struct run {
    std::uint32_t lo;
    std::uint32_t end : 31, kind : 1;
};

// A live block. The live list only ever loses blocks, and a merge joins a
// block to the one after it, so a live block's queue is the unspent runs
// from slot first_run up to the slot of the next live block, in slot order:
// absorbing a block hands over its runs without moving them. The run at
// slot first_run is always one of the block's own, which gives the block
// its kind.
struct node {
    std::int32_t num;        // items not yet accounted for by a batch
    std::uint32_t first_run; // no run before this slot holds any of our items
};

// A stretch of the live list. The list is one stretch but after a batch
// tidied on several threads, which leaves one a piece, each where its
// piece's blocks were.
struct segment {
    node *begin, *end;
};

// A large batch's last round runs in pieces of this many blocks in row
// order, on as many threads as there are CPUs, six at most: each piece
// writes its numbers into a buffer of its own, and tidies its blocks where
// they are. Only a row of sixteen pieces' blocks or more starts the
// threads, as starting them costs a short row more than they save; once
// started, they take every batch of four pieces' blocks or more, which a
// 10^7-item row runs in 0.84x of the time it did when they took only
// batches of sixteen.
// A test build makes the pieces small, runs rounds of a few blocks in
// them, and starts the helpers whatever the CPUs, so that its rows, small
// as they are, run on several threads.
#ifndef DOVAK222_PIECE
#define DOVAK222_PIECE 32768
#endif
#ifndef DOVAK222_THREADS_FROM
#define DOVAK222_THREADS_FROM (16 * DOVAK222_PIECE)
#endif
#ifndef DOVAK222_PIECES_FROM
#define DOVAK222_PIECES_FROM (4 * DOVAK222_PIECE)
#endif
constexpr std::size_t piece_blocks = DOVAK222_PIECE;
constexpr std::size_t threads_from = DOVAK222_THREADS_FROM;
constexpr std::size_t pieces_from = DOVAK222_PIECES_FROM;
constexpr unsigned most_threads = 6;
// A piece's buffer holds its numbers: "2147483647 " a block at most, and
// the writer's slack, to a multiple of 64 bytes. The buffers are used in
// turn, as many as keep every thread busy while the main thread writes one
// out: with eight, the 5*10^7-item row took 1.13x the time; with twelve,
// the 10^7-item row's peak memory reached 4 bytes an item.
constexpr std::size_t piece_room = (piece_blocks * 11 + 16 + 63) & ~std::size_t{63};
constexpr std::size_t ring = most_threads + 4;

enum class open_kind : std::uint8_t;

// One piece of a round: which blocks, and what the round made of them. Its
// head, the blocks up to its first that is kept whatever the blocks before
// the piece were, is left to the main thread, which knows those blocks once
// the piece before is done; the rest, its body, the piece tidies itself.
struct piece {
    const segment *seg;        // where its first block is, on the live list
    node *start;               // its first block's place, where the head is put
    std::uint32_t first_slot;  // its first block's slot, on the fresh runs
    std::size_t count;         // its blocks
    node *head_end;            // its head, closed up from start
    node *body, *end;          // its body, tidied; body is null where all is head
    open_kind open;            // the open kind after the body
    std::int32_t least, many;  // as tidied() finds them, in the body but its last block
    unsigned char *out_end;    // the end of its numbers in its buffer
};

run make_run(std::int64_t first, std::int64_t last, bool kind)
{
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), kind};
}

// dovak.out is written only once the row is read, so the two share one
// buffer: fewer pages to touch on a short run. Each file is read or written
// 64 KiB a call at first, and 1 MiB a call once 4 MiB of it have gone:
// fewer calls cost less, but each page of the buffer touched afresh costs a
// page fault, and for a file of a megabyte or two the faults of a whole
// 1 MiB cost more than the calls they save.
unsigned char ibuf[1 << 20], *const obuf = ibuf;
constexpr std::size_t first_io = 1 << 16;
constexpr std::int64_t wide_from = 4 << 20;

// dovak.out's buffer as the number writer sees it.
struct out_file {
    static unsigned char *start() { return obuf; }
    static unsigned char *limit();
    static unsigned char *flush(unsigned char *end);
};

// The program's whole state, but for the bytes in ibuf: a new process
// starts with state{}, and so does each input of the fuzzing drivers.
struct state {
    run *runs = nullptr;            // slot 0 is a spent stand-in; blocks take slots 1 to all
    std::size_t slots = 0;          // slots runs has room for
    node *a = nullptr;              // the live list's room from slot 1, one slot a block
    segment *segs = nullptr;        // the live list, in row order
    std::size_t nsegs = 0;          // stretches in it
    std::size_t live = 0;           // blocks in it
    segment one_seg{};              // segs where the list never leaves one stretch
    segment *spare_segs = nullptr;  // where a batch on several threads puts the list it makes
    piece *pieces = nullptr;        // a batch's pieces, where batches may run on several threads
    unsigned char *piece_out = nullptr; // the pieces' numbers on their way to dovak.out
    node *piece_nodes = nullptr;    // the first pass's pieces' blocks, on their way to the live list
    unsigned helpers = 0;           // threads besides the main one that a batch may start
    bool fresh = true;              // before the first tidy pass, the runs are the blocks
    std::int32_t all = 0;           // blocks made, and the highest slot
    std::int32_t cnt = 0;           // drops when a block empties, not when one is absorbed
    std::int32_t m = N;             // rounds in the next batch: the smallest num, at most N
    std::int32_t emptying = 0;      // live blocks whose num is m, which the next batch empties
    int fin = -1, fout = -1;        // dovak3.in and dovak.out
    std::size_t ipos = 0, ilen = 0; // the next byte of ibuf to read, and the end of what it holds
    bool ieof = false;              // the end of dovak3.in is reached: every later read gives nothing
    std::int64_t taken = 0;         // bytes read from dovak3.in so far
    std::size_t touched = 0;        // the most of ibuf one read has filled
    std::int64_t written = 0;       // bytes written to dovak.out so far
    unsigned char *olimit = obuf + first_io - writer_slack; // the most the writer may fill
    number_writer<out_file> output; // where dovak.out stands between batches
} solver;

unsigned char *out_file::limit() { return solver.olimit; }

// ---- files

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "dovak222: %s: %s\n", what, why);
    KIT_EXIT(1);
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

// A missing row file, with the generator's row beside it, is most often
// that row not yet handed on: the message says how, on the same line.
void open_in()
{
    solver.fin = open_file("dovak3.in", O_RDONLY);
    if (solver.fin == -1) {
        const char *why = std::strerror(errno);
        char hinted[200];
        struct stat s;
        if (errno == ENOENT && stat("dovak.in", &s) == 0 && S_ISREG(s.st_mode)) {
            std::snprintf(hinted, sizeof hinted, "%s (dovak.in is here: copy it to dovak3.in)", why);
            why = hinted;
        }
        die("cannot open dovak3.in", why);
    }
}

// Refills the buffer. The byte 0x1A ends the row file, as it ends a text
// file for a Windows program: the read that meets it and every later one
// give the end of input, on every platform.
bool fill()
{
    if (solver.ieof)
        return false;
    solver.ipos = 0;
    long got;
    const std::size_t want = solver.taken >= wide_from ? sizeof ibuf : first_io;
    while ((got = read_file(solver.fin, ibuf, want)) == -1)
        if (errno != EINTR)
            die("cannot read dovak3.in", std::strerror(errno));
    solver.ilen = static_cast<std::size_t>(got);
    solver.taken += static_cast<std::int64_t>(solver.ilen);
    solver.touched = std::max(solver.touched, solver.ilen);
    if (const void *z = std::memchr(ibuf, 0x1a, solver.ilen)) {
        solver.ilen = static_cast<std::size_t>(static_cast<const unsigned char *>(z) - ibuf);
        solver.ieof = true;
        return solver.ilen != 0;
    }
    if (solver.ilen == 0)
        solver.ieof = true;
    return solver.ilen != 0;
}

bool at_end() { return solver.ipos == solver.ilen && !fill(); }

constexpr int eof = -1;

// The next character of the row file. A carriage return before a line feed
// is dropped, as a Windows text-mode stream drops it, so a row written on
// either platform reads the same.
int get()
{
    if (at_end())
        return eof;
    int c = ibuf[solver.ipos++];
    if (c == '\r' && !at_end() && ibuf[solver.ipos] == '\n')
        c = ibuf[solver.ipos++];
    return c;
}

// Characters are compared as single bytes, so the end of input and the
// byte 0xFF are one and the same character.
unsigned char byte(int c) { return static_cast<unsigned char>(c); }

bool digit(int c) { return c >= '0' && c <= '9'; }

// ---- reading the row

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
std::int32_t left(const run &r) { return static_cast<std::int32_t>(std::uint32_t{r.end} + 1 - r.lo); }

// Counts a block of the given length towards the first batch's m, the least
// length but at most N, and emptying, how many blocks have it: until the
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
    // A 32-bit size holds the bytes of 2^29 runs at most, fewer than a row
    // may have blocks: too many is no room, as it would be on any system.
    if (n > SIZE_MAX / sizeof(T))
        return nullptr; // unrun: size32
    const std::size_t bytes = n * sizeof(T);
#ifdef __linux__
    void *p = old == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : mremap(old, had * sizeof(T), bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        return nullptr;
    // The hint covers the whole mapping, which Linux backs with 2 MiB pages
    // wherever one fits: a hint on part of it would split it in two or
    // three, and the next mremap, which must find one mapping, would fail.
    if (bytes >= std::size_t{8} << 20)
        madvise(p, bytes, MADV_HUGEPAGE); // a hint: no matter if refused
    auto *t = static_cast<T *>(p);
#else
    (void)had;
    auto *t = static_cast<T *>(std::realloc(old, bytes));
#endif
    return t;
}

// Gives back a table of n T that table() made.
template <class T> void drop_table(T *t, std::size_t n)
{
#ifdef __linux__
    munmap(t, n * sizeof(T));
#else
    (void)n;
    std::free(t);
#endif
}

[[noreturn]] void out_of_memory() { die("cannot hold dovak3.in", "out of memory"); }

// Moves the runs to twice the room, where the size of the row file could
// not be known beforehand.
void grow()
{
    std::size_t more = std::max<std::size_t>(2 * solver.slots, 4096);
    auto *moved = table(solver.runs, solver.slots, more);
    if (moved == nullptr)
        out_of_memory();
    solver.runs = moved;
    solver.slots = more;
}

// Makes the next block from the items first to last, all of character c.
// Slot 0 is already in place.
void make_block(unsigned char c, std::int64_t first, std::int64_t last)
{
    if (solver.all == INT32_MAX - 1) [[unlikely]]
        die("cannot hold dovak3.in", "too many blocks");
    if (static_cast<std::size_t>(solver.all) + 1 == solver.slots) [[unlikely]]
        grow();
    ++solver.all;
    solver.runs[static_cast<std::size_t>(solver.all)] = make_run(first, last, c == '1');
    count_block(last - first + 1, solver.m, solver.emptying);
}

// The separator and the value of the next item, where both are plain bytes
// already in the buffer; false where get() must decide.
bool quick_item(unsigned char &c)
{
    if (solver.ilen - solver.ipos < 2 || ibuf[solver.ipos] == '\r' || ibuf[solver.ipos + 1] == '\r')
        return false;
    c = ibuf[solver.ipos + 1];
    solver.ipos += 2;
    return true;
}

// The change finders. Each sets bit k of moved where item k of the 32 items
// whose separators and values are the 64 bytes at p differs from the item
// before it (for item 0, from `before`), byte 2k + 1 being item k's value;
// each returns false, moved unset, where a carriage return is among the 64
// bytes. One works on words of eight bytes and runs anywhere; the other
// uses SSE2, which every x86-64 CPU has. Each is inlined into the loops
// that use it, the reader's and the chunks': the compiler would otherwise
// call it for every 32 items once there are two.

// The high bit of each byte of w that is not zero, and no other bit.
std::uint64_t nonzero_bytes(std::uint64_t w)
{
    return (((w & ~byte_highs) + ~byte_highs) | w) & byte_highs;
}

// Eight bytes as one word, the first byte lowest, on machines of either
// byte order.
[[maybe_unused]] std::uint64_t load_le64(const unsigned char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

// Words of eight bytes, the first byte lowest.
[[maybe_unused, gnu::always_inline]] inline bool changes_words(const unsigned char *p, unsigned char before, std::uint32_t &moved)
{
    std::uint64_t w[8], cr = 0;
    for (int j = 0; j < 8; ++j) {
        w[j] = load_le64(p + 8 * j);
        cr |= ~nonzero_bytes(w[j] ^ byte_ones * '\r');
    }
    if ((cr & byte_highs) != 0)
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
[[gnu::always_inline]] inline bool changes_sse2(const unsigned char *p, unsigned char before, std::uint32_t &moved)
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

// The one place the finder is chosen. The SSE2 one pays on short rows and
// long (docs/internals.md says how much it was measured to).
// A call, not a pointer: a finder whose address is taken keeps a copy of
// its own beside the ones inlined into the loops, which nothing calls.
[[gnu::always_inline]] inline bool changes(const unsigned char *p, unsigned char before, std::uint32_t &moved)
{
#ifdef DOVAK222_SSE2
    return changes_sse2(p, before, moved);
#else
    return changes_words(p, before, moved);
#endif
}

// The size of the file open as fd, in 64 bits on every platform, as a row
// file may pass 2 GiB and long is 32 bits on Windows; -1 where it is not a
// plain file.
std::int64_t file_size(int fd)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0)
        die("cannot read dovak3.in", std::strerror(errno));
    if ((st.st_mode & _S_IFMT) != _S_IFREG)
        return -1;
#else
    struct stat st;
    if (fstat(fd, &st) != 0)
        die("cannot read dovak3.in", std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return -1;
#endif
    return static_cast<std::int64_t>(st.st_size);
}

// Makes room for as many blocks as the row can have, so the runs never move
// while they grow: at most one a value present, and one more for the items
// past the end of the file. Room that is never used is never touched.
std::int64_t reserve(std::int64_t n)
{
    std::int64_t size = file_size(solver.fin);
    if (size < 0)
        return size; // not a plain file: let the runs grow as they must
    std::int64_t left = static_cast<std::int64_t>(solver.ilen - solver.ipos) + (solver.ieof ? 0 : std::max<std::int64_t>(size - solver.taken, 0));
    auto most = static_cast<std::size_t>(std::min(n, left / 2 + 1) + 1);
    solver.runs = table<run>(nullptr, 0, most + 1);
    if (solver.runs != nullptr) // else far more than a row like this needs: grow instead
        solver.slots = most + 1;
    return size;
}

// A long row's items from i on, as far as they are plain pairs of bytes, read
// on several threads (below); i, start and c then stand as build()'s loop
// would have left them.
void read_in_chunks(std::int64_t n, std::int64_t size, std::int64_t &i, std::int64_t &start, unsigned char &c);

// Reads the row of n items by position, after its count: item 1 follows the
// count's terminator, and one separator is skipped before each later item,
// whatever it is. Items past the end of the file read as the end of input:
// one last run of kind 0.
void build(std::int64_t n)
{
    const std::int64_t size = reserve(n);
    if (solver.slots == 0)
        grow();
    solver.runs[0] = make_run(1, 0, false);
    std::int64_t start = 1, i = 2;
    unsigned char c = byte(get());
    read_in_chunks(n, size, i, start, c);
    while (i <= n) {
        // Thirty-two items at a time while the 64 bytes from ipos are their
        // separators and values, none of them a carriage return: byte 2k + 1
        // is item i + k. Bit k of moved is set where item i + k differs from
        // the one before; one loop over those bits per 32 items, rather than
        // one per item or per word, costs fewer mispredicted branches. The
        // blocks are made here directly while there is room for 32 more and
        // they are far from too many, which make_block would otherwise check.
        while (n - i >= 31 && solver.ilen - solver.ipos >= 64 && static_cast<std::size_t>(solver.all) + 33 < solver.slots && solver.all < INT32_MAX - 64) {
            std::uint32_t moved;
            if (!changes(ibuf + solver.ipos, c, moved))
                break;
            run *r = solver.runs + solver.all;
            std::int32_t least = solver.m, many = solver.emptying;
            for (; moved != 0; moved &= moved - 1) {
                int bit = std::countr_zero(moved);
                *++r = make_run(start, i + bit - 1, c == '1');
                count_block(i + bit - start, least, many);
                start = i + bit;
                c = ibuf[solver.ipos + 2 * bit + 1];
            }
            solver.m = least, solver.emptying = many;
            solver.all = static_cast<std::int32_t>(r - solver.runs);
            solver.ipos += 64;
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
                    make_block(c, start, i - 1), start = i, c = next;
                break;
            }
            get();
            next = byte(get());
        }
        if (next != c) {
            make_block(c, start, i - 1);
            c = next;
            start = i;
        }
        ++i;
    }
    make_block(c, start, n);
    solver.cnt = solver.all;
}

// The helper threads a batch may start: one less than the CPUs this
// process may run on, as the system counts them, and than most_threads.
unsigned helper_threads()
{
#if defined(DOVAK222_HELPERS)
    unsigned cpus = DOVAK222_HELPERS + 1;
#elif defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    unsigned cpus = info.dwNumberOfProcessors;
#elif defined(__linux__)
    cpu_set_t set;
    unsigned cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
#else
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    unsigned cpus = n > 0 ? static_cast<unsigned>(n) : 1;
#endif
    return std::min(cpus, most_threads) - 1;
}

// The bytes of the pieces' tables for a row of at most `most` pieces.
constexpr std::size_t piece_tables_bytes(std::size_t most)
{
    return ring * piece_room + ring * piece_blocks * sizeof(node) + 2 * most * sizeof(segment) + most * sizeof(piece);
}

// A row whose rounds may be cut into pieces, on a machine of more than one
// CPU, has the tables they need: two lists of stretches, one for the batch
// that runs and one for the list it makes, the pieces and their buffers: a
// few megabytes at most.
void reserve_pieces()
{
    if (static_cast<std::size_t>(solver.all) < threads_from)
        return;
    const std::size_t most = static_cast<std::size_t>(solver.all) / piece_blocks + 2;
    const unsigned helpers = helper_threads();
    if (helpers == 0)
        return;
    // One table for all: the buffers, then the blocks, the lists and the
    // pieces, each at a multiple of its alignment.
    unsigned char *t = table<unsigned char>(nullptr, 0, piece_tables_bytes(most));
    if (t == nullptr)
        out_of_memory();
    solver.piece_out = t;
    solver.piece_nodes = reinterpret_cast<node *>(t += ring * piece_room);
    solver.segs = reinterpret_cast<segment *>(t += ring * piece_blocks * sizeof(node));
    solver.spare_segs = reinterpret_cast<segment *>(t += most * sizeof(segment));
    solver.pieces = reinterpret_cast<piece *>(t + most * sizeof(segment));
    solver.helpers = helpers;
}

// Takes all the memory the batches will need, the live list, before
// dovak.out is opened: running out of memory then leaves an earlier
// dovak.out as it was. Slot 0 is a stand-in before the first block, which
// the tidy pass needs.
//
// Where the runs' table has room left for it, as it has when the row's
// blocks are longer than an item or two, the list takes that room, right
// after the last run: a table less to ask for, and a page less to touch.
void reserve_live_list()
{
    std::size_t n = static_cast<std::size_t>(solver.all) + 1;
    if (solver.slots - n >= n) {
        static_assert(sizeof(node) == sizeof(run) && alignof(node) == alignof(run));
        solver.a = reinterpret_cast<node *>(solver.runs + n); // never used as runs
    } else {
        solver.a = table<node>(nullptr, 0, n);
        if (solver.a == nullptr)
            out_of_memory();
    }
    solver.a[0] = {0, 0};
    solver.segs = &solver.one_seg;
    reserve_pieces();
}

// ---- writing dovak.out

// The writer of dovak.out, as its batches hold it.
using writer = number_writer<out_file>;

// obuf is the only buffer of dovak.out: nothing is allocated once it is
// open. The output goes to a new file that replaces dovak.out once it is
// whole (common/replace.hpp).
void open_out()
{
    solver.fout = replace::open_output("dovak.out");
    if (solver.fout == -1)
        die("cannot open dovak.out", std::strerror(errno));
    // A row file that filled half of a first write or more has touched those
    // pages, and a row of more than 4 MiB the whole buffer: dovak.out is
    // then written from the pages the row touched, to the end of the one
    // that holds its last byte. A smaller row would cost too many more writes.
    if (solver.touched >= first_io / 2) {
        auto end = (reinterpret_cast<std::uintptr_t>(ibuf + solver.touched) + 4095) & ~std::uintptr_t{4095};
        solver.olimit = obuf + std::min<std::uintptr_t>(sizeof ibuf, end - reinterpret_cast<std::uintptr_t>(ibuf)) - writer_slack;
    }
}

// Writes out obuf up to end. Kept out of the rounds, which call it once in
// a buffer of output: inlined there, it left their loops fewer registers.
[[gnu::noinline]] unsigned char *out_file::flush(unsigned char *end)
{
    if (!replace::write_all(solver.fout, obuf, static_cast<std::size_t>(end - obuf)))
        die("cannot write dovak.out", std::strerror(errno));
    solver.written += end - obuf;
    if (solver.written >= wide_from)
        solver.olimit = obuf + sizeof ibuf - writer_slack;
    return obuf;
}

// ---- the batch engine

// Takes the front item of block b's queue, and gives its kind, which is the
// block's: the spent runs before it are skipped for good.
std::uint32_t take(run *r, node &b, std::uint32_t &kind)
{
    std::uint32_t s = b.first_run;
    while (r[s].lo > r[s].end)
        ++s;
    b.first_run = s;
    kind = r[s].kind;
    return r[s].lo++;
}

// The kind of block that the last block the tidy pass kept may still take
// in: its own kind while it may absorb the next block; none once it has
// absorbed one, since merging is pairwise, nor before the first block.
enum class open_kind : std::uint8_t { zero = 0, one = 1, none = 2 };

// What the tidy pass does with a block, by the open kind, the block's kind
// and whether it is empty: the merge rule, in this one place. An empty
// block is dropped and changes nothing. A block of the open kind is
// absorbed by the block before, which then takes in no more. Any other
// block is kept, and its kind is open.
struct tidy_step {
    bool absorbed, kept;
    open_kind next;
};

constexpr tidy_step step_of(open_kind open, std::uint32_t kind, bool empty)
{
    if (empty)
        return {false, false, open};
    if (static_cast<std::uint32_t>(open) == kind)
        return {true, false, open_kind::none};
    return {false, true, static_cast<open_kind>(kind)};
}

// The same steps as a table, for the pass that takes no branch: at open
// kind * 4 + kind * 2 + empty, a mask of all ones where the block is
// absorbed, whether it is kept, and the next open kind.
struct table_step {
    std::uint32_t absorbed;
    std::uint8_t kept;
    open_kind next;
};

constexpr auto tidy_table = [] {
    std::array<table_step, 12> t{};
    for (unsigned open = 0; open < 3; ++open)
        for (unsigned kind = 0; kind < 2; ++kind)
            for (unsigned empty = 0; empty < 2; ++empty) {
                const tidy_step s = step_of(static_cast<open_kind>(open), kind, empty != 0);
                t[open * 4 + kind * 2 + empty] = {s.absorbed ? ~0u : 0u, s.kept, s.next};
            }
    return t;
}();

// The tidy pass, block by block in row order: it drops the emptied blocks
// and merges neighbours of equal kind pairwise, as step_of says. It closes
// up the live list in place, never past the block being read.
//
// Where the emptied blocks are few or nearly all, what the pass meets is
// predictable and it branches on it. Where they are mixed (a random row's
// are), a mispredicted branch a block or two would cost more than the pass
// itself, and it takes no branch instead: each block is stored at the end of
// the list and stays only when it is kept; the block before takes its items
// when it is absorbed, and none otherwise. That form pays on short rows and
// long.
template <bool Mixed> struct tidy {
    node *end; // one past the last block kept; end[-1] always exists, a stand-in before the first
    open_kind open = open_kind::none;

    void add(node b, std::uint32_t kind)
    {
        if constexpr (Mixed) {
            const table_step &step = tidy_table[static_cast<unsigned>(open) * 4 + kind * 2 + (b.num == 0)];
            *end = b;
            end[-1].num += static_cast<std::int32_t>(static_cast<std::uint32_t>(b.num) & step.absorbed);
            end += step.kept;
            open = step.next;
        } else if (b.num != 0) {
            // step_of leaves all as it was for an empty block: skipping it
            // is a branch the CPU predicts, where those are few or most.
            const tidy_step step = step_of(open, kind, false);
            if (step.absorbed)
                end[-1].num += b.num;
            else
                *end++ = b;
            open = step.next;
        }
    }
};

// Whether a pass over count blocks, of which `emptied` are emptied by the
// batch, is mixed, as above.
bool mixed(std::size_t count, std::size_t emptied)
{
    return emptied > count / 32 && count - emptied > count / 32;
}

// The least num of the blocks from begin to end, at most the given least,
// and how many have it, added to many where the least stays the same.
void count_least(const node *begin, const node *end, std::int32_t &least, std::int32_t &many)
{
    std::int32_t low = least;
    for (const auto *b = begin; b != end; ++b)
        low = std::min<std::int32_t>(low, b->num);
    if (low < least)
        least = low, many = 0;
    for (const auto *b = begin; b != end; ++b)
        many += b->num == low;
}

// Ends a tidy pass that kept the blocks from begin to end, the live list
// now, and finds the next batch's m and emptying.
void tidied(node *begin, node *end)
{
    solver.segs[0] = {begin, end};
    solver.nsegs = 1;
    solver.live = static_cast<std::size_t>(end - begin);
    std::int32_t least = N, many = 0;
    count_least(begin, end, least, many);
    solver.m = least;
    solver.emptying = many;
}

// The line rule, in this one place: once a batch is accounted for, a cnt
// of 1 makes every round of the batch a line of its own; any other makes
// the whole batch one line, an empty one where the batch writes nothing.
struct line_rule {
    bool each_round;
    void after_round(writer &w) const
    {
        if (each_round)
            w.endl();
    }
    void after_batch(writer &w) const
    {
        if (!each_round)
            w.endl();
    }
};

// The rounds of a batch but its last, over the fresh runs or the live list.
// These and the last round below are functions of their own, with the
// writer passed in and out by value, so that the compiler has registers to
// spare for it.
[[gnu::noinline]] writer first_rounds(writer w, std::int32_t rounds, line_rule rule)
{
    auto *r = solver.runs;
    const segment *segs = solver.segs, *segs_end = segs + solver.nsegs;
    std::uint32_t kind;
    for (std::int32_t round = 1; round < rounds; ++round) {
        if (solver.fresh)
            for (std::int32_t s = 1; s <= solver.all; ++s)
                w.put(r[s].lo++);
        else
            for (const segment *g = segs; g != segs_end; ++g)
                for (node *b = g->begin, *end = g->end; b != end; ++b)
                    w.put(take(r, *b, kind));
        rule.after_round(w);
    }
    return w;
}

// The last round over the fresh runs, with the first tidy pass, which makes
// the live list.
template <bool Mixed> writer last_fresh_round(writer w, std::int32_t rounds)
{
    auto *r = solver.runs;
    tidy<Mixed> t{solver.a + 1};
    if (rounds != 0)
        for (std::int32_t s = 1; s <= solver.all; ++s) {
            w.put(r[s].lo++);
            t.add(node{left(r[s]), static_cast<std::uint32_t>(s)}, r[s].kind);
        }
    else // a row of no items
        for (std::int32_t s = 1; s <= solver.all; ++s)
            t.add(node{left(r[s]), static_cast<std::uint32_t>(s)}, r[s].kind);
    tidied(solver.a + 1, t.end);
    return w;
}

// The last round over the live list, with the tidy pass, which closes the
// list up into one stretch from where it starts. Every live block holds an
// item, so rounds is at least 1.
template <bool Mixed> writer last_live_round(writer w, std::int32_t rounds)
{
    auto *r = solver.runs;
    const segment *segs = solver.segs, *segs_end = segs + solver.nsegs;
    node *begin = segs->begin;
    tidy<Mixed> t{begin};
    std::uint32_t kind;
    for (const segment *g = segs; g != segs_end; ++g)
        for (node *b = g->begin, *end = g->end; b != end; ++b) {
            auto next = *b;
            w.put(take(r, next, kind));
            next.num -= rounds;
            t.add(next, kind);
        }
    tidied(begin, t.end);
    return w;
}

// ---- the last round on several threads

// Any thread takes the next piece of the round, within the ring of buffers:
// it takes each block's front item into the piece's buffer, and tidies the
// piece's body in place, as the pass on one thread would. The main thread
// takes pieces too while it waits for the next to write out; it writes the
// pieces out in row order, and tidies each one's head onto the blocks kept
// before it, which the pieces before have settled by then.

// A piece's buffer, which holds all the piece writes.
struct piece_sink {
    static unsigned char *start() { return nullptr; }
};

// What the threads of one round share.
struct round_crew {
    std::atomic<std::size_t> next{0};                // the next piece for a thread to take
    std::atomic<std::size_t> written{0};             // the pieces written out: their buffers are free again
    std::array<std::atomic<std::size_t>, ring> done; // piece i is done once done[i % ring] holds i + 1
    std::atomic<bool> failed{false};                 // a write failed: the threads stop
    std::atomic<std::size_t> round{0};               // the rounds started: a new one sets the helpers going
    std::atomic<std::size_t> idle{0};                // the helpers done with this round
    std::atomic<bool> quit{false};                   // the helpers end at the next round
    std::size_t pieces = 0;
    std::int32_t rounds = 0;
    void (*make)(piece &, std::int32_t, unsigned char *) = nullptr;
    void (*work)() = nullptr;                        // what the helpers do in a round: its pieces, or a row's chunks
} crew;

// Takes the round's front item of each block of a piece, and tidies it:
// the head closed up from the piece's start, the body from its first block.
// The head ends at the first block that holds items and is of another kind
// than the first that does: the open kind before that block is either none
// or the kind of the blocks before it, so it is kept, whatever came before
// the piece, and the pass from there on is as it would be.
template <bool Mixed> struct piece_tidy {
    node *head;           // one past the head so far
    node *body = nullptr; // the body's first block, once there is one
    std::uint32_t head_kind = 2; // the kind of the head's first block that holds items, once there is one
    tidy<Mixed> t{nullptr};

    // Block next, which was at at.
    void add(node *at, node next, std::uint32_t kind)
    {
        if (body != nullptr) [[likely]] {
            t.add(next, kind);
            return;
        }
        if (next.num != 0) {
            if (head_kind == 2) {
                head_kind = kind;
            } else if (kind != head_kind) {
                *at = next;
                body = at;
                t.end = at + 1;
                t.open = static_cast<open_kind>(kind);
                return;
            }
        }
        *head++ = next;
    }
};

template <bool Fresh, bool Mixed> void make_piece(piece &pc, std::int32_t rounds, unsigned char *out)
{
    number_writer<piece_sink> w;
    w.p = out;
    run *r = solver.runs;
    piece_tidy<Mixed> t{pc.start};
    if constexpr (Fresh) {
        node *at = pc.start;
        for (std::uint32_t s = pc.first_slot, last = s + static_cast<std::uint32_t>(pc.count); s != last; ++s, ++at) {
            w.put(r[s].lo++);
            t.add(at, node{left(r[s]), s}, r[s].kind);
        }
    } else {
        std::uint32_t kind;
        const segment *g = pc.seg;
        node *b = pc.start;
        for (std::size_t rest = pc.count;;) {
            const std::size_t here = std::min<std::size_t>(rest, static_cast<std::size_t>(g->end - b));
            for (node *end = b + here; b != end; ++b) {
                auto next = *b;
                w.put(take(r, next, kind));
                next.num -= rounds;
                t.add(b, next, kind);
            }
            if ((rest -= here) == 0)
                break;
            b = (++g)->begin;
        }
    }
    pc.head_end = t.head;
    pc.body = t.body;
    pc.end = t.t.end;
    pc.open = t.t.open;
    pc.least = N, pc.many = 0;
    if (t.body != nullptr)
        count_least(t.body, t.t.end - 1, pc.least, pc.many);
    pc.out_end = w.p;
}

// Waiting for another thread to change a counter, and waking those that
// wait once it is changed. On Windows with a lock and a condition of the
// system's own: there the C++ library's wait missed wakings, and only its
// timeout woke it.
#ifdef _WIN32
SRWLOCK crew_lock = SRWLOCK_INIT;
CONDITION_VARIABLE crew_changed = CONDITION_VARIABLE_INIT;

void wait_while(const std::atomic<std::size_t> &counter, std::size_t was)
{
    AcquireSRWLockExclusive(&crew_lock);
    while (counter.load() == was)
        SleepConditionVariableSRW(&crew_changed, &crew_lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&crew_lock);
}

void wake(std::atomic<std::size_t> &)
{
    // A thread that saw the old value is then asleep, or sees the new one.
    AcquireSRWLockExclusive(&crew_lock);
    ReleaseSRWLockExclusive(&crew_lock);
    WakeAllConditionVariable(&crew_changed);
}
#else
void wait_while(const std::atomic<std::size_t> &counter, std::size_t was) { counter.wait(was); }
void wake(std::atomic<std::size_t> &counter) { counter.notify_all(); }
#endif

void make_next(std::size_t i)
{
    crew.make(solver.pieces[i], crew.rounds, solver.piece_out + i % ring * piece_room);
    crew.done[i % ring].store(i + 1, std::memory_order_release);
    wake(crew.done[i % ring]);
}

// A helper thread's work: pieces, until there are none left to take.
void help()
{
    for (;;) {
        const std::size_t i = crew.next.fetch_add(1);
        if (i >= crew.pieces)
            return;
        for (std::size_t w; i >= (w = crew.written.load(std::memory_order_acquire)) + ring;)
            wait_while(crew.written, w);
        if (crew.failed.load())
            return;
        make_next(i);
    }
}

// A helper's life: started at a round in pieces, or to read a long row, it
// helps with that round and each after it, and waits for the next, until
// the last is done.
void serve()
{
    for (std::size_t seen = 0;;) {
        wait_while(crew.round, seen);
        seen = crew.round.load();
        if (crew.quit.load())
            return;
        crew.work();
        crew.idle.fetch_add(1);
        wake(crew.idle);
    }
}

// The helper threads are the system's own: std::thread would throw where
// one cannot start, and a thread that cannot start here only leaves its
// pieces to the others.
#ifdef _WIN32
using thread_id = HANDLE;
unsigned __stdcall helper_main(void *) { serve(); return 0; }
bool start_thread(thread_id &t)
{
    auto h = _beginthreadex(nullptr, 0, helper_main, nullptr, 0, nullptr);
    t = reinterpret_cast<HANDLE>(h);
    return h != 0;
}
void join_thread(thread_id t)
{
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}
#else
using thread_id = pthread_t;
void *helper_main(void *) { serve(); return nullptr; }
bool start_thread(thread_id &t) { return pthread_create(&t, nullptr, helper_main, nullptr) == 0; }
void join_thread(thread_id t) { pthread_join(t, nullptr); }
#endif

// The helpers started, which the rounds in pieces share.
struct helper_team {
    std::array<thread_id, most_threads> ids;
    unsigned started = 0;
} team;

// Sets the helpers going on a round that is ready, starting them at the
// first. A helper sees a round once: rounds are started one at a time, and
// the next only once every helper is done with this one.
void start_round()
{
    crew.idle = 0;
    crew.round.fetch_add(1);
    wake(crew.round);
    while (team.started < solver.helpers && start_thread(team.ids[team.started]))
        ++team.started;
}

// Waits until every helper is done with the round.
void end_round()
{
    for (std::size_t done; (done = crew.idle.load()) != team.started;)
        wait_while(crew.idle, done);
}

// Ends the helpers, once the last round is done.
void end_helpers()
{
    crew.quit = true;
    crew.round.fetch_add(1);
    wake(crew.round);
    for (unsigned h = 0; h < team.started; ++h)
        join_thread(team.ids[h]);
    team.started = 0;
    crew.quit = false;
    crew.round = 0;
}

// ---- a long row read on several threads

// A long row file's items are read in chunks of this many bytes, on the
// helpers and the main thread at once: each thread reads a chunk with a
// read of its own at the chunk's place, finds the chunk's changes, and
// once the changes of the chunks before it are known, and so the slot of
// its first run, makes its runs there. Only where the row has as many
// chunks as pay for starting the threads, in a plain file the system reads
// at a place without moving the file's offset. A chunk that holds a byte
// the reader treats apart (a carriage return, 0x1A) or that a read gives
// short, and every chunk after it, are left to the reader on one thread.
// A test build makes the chunks small and reads rows of a few of them so.
#ifndef _WIN32

#ifndef DOVAK222_CHUNK
#define DOVAK222_CHUNK (256 << 10)
#endif
#ifndef DOVAK222_CHUNKS_FROM
#define DOVAK222_CHUNKS_FROM 32
#endif
constexpr std::size_t chunk_bytes = DOVAK222_CHUNK;
constexpr std::size_t chunks_from = DOVAK222_CHUNKS_FROM;
static_assert(chunk_bytes % 64 == 0 && chunks_from >= 1);
constexpr std::size_t chunk_items = chunk_bytes / 2;
constexpr std::size_t chunk_groups = chunk_bytes / 64;

// What the thread that read a chunk found in it, for the main thread to
// join the chunks' runs: the runs that end inside the chunk but its first
// are made, and that first, which began in a chunk before, is left.
struct chunk_found {
    std::atomic<std::size_t> closed{0}; // 0 till known; the runs the chunks before close, + 1; or no_more
    std::uint32_t count;                // the changes in the chunk
    unsigned char last_c;               // the character of the run it leaves open
    std::int64_t first, last;           // the items of its first and last changes
    std::int32_t least, many;           // as count_block finds them, over the runs it made
};
constexpr std::size_t no_more = SIZE_MAX; // a chunk before this one, or this one, is left to the reader

// A thread's buffer: the chunk after the byte before it (the value of the
// item before its first), at a multiple of 64 bytes, then the changes of
// each 32 items of it.
constexpr std::size_t chunk_room = 64 + chunk_bytes + chunk_groups * sizeof(std::uint32_t);

// What the threads reading a row share.
struct row_reading {
    std::int64_t at;                       // where the first chunk's first item's separator is in the file
    std::int64_t first_item;               // that item
    std::size_t chunks;                    // chunks to read
    std::size_t base;                      // the runs made before the first chunk
    chunk_found *found;                    // one a chunk, and one past the last
    unsigned char *buffers;                // one a thread
    std::atomic<std::size_t> next{0};      // the next chunk for a thread to take
    std::atomic<std::size_t> threads{0};   // the threads that have taken a buffer
    std::atomic<bool> odd{false};          // a chunk is left to the reader on one thread, and so are all after it
} reading;

// Reads chunk k into buf, the byte before it first, and sets the changes of
// each 32 items; false where the chunk is not plain pairs of bytes.
bool read_chunk(std::size_t k, unsigned char *buf, std::uint32_t *moved, std::uint32_t &count)
{
    const auto off = static_cast<off_t>(reading.at + static_cast<std::int64_t>(k) * std::int64_t{chunk_bytes});
    if (pread(solver.fin, buf + 63, chunk_bytes + 1, off - 1) != static_cast<ssize_t>(chunk_bytes + 1) || // untaken 1: cut-short
        std::memchr(buf + 64, 0x1a, chunk_bytes) != nullptr)
        return false;
    count = 0;
    for (std::size_t g = 0; g != chunk_groups; ++g) {
        if (!changes(buf + 64 + 64 * g, buf[63 + 64 * g], moved[g]))
            return false;
        count += static_cast<std::uint32_t>(std::popcount(moved[g]));
    }
    return true;
}

// Makes the runs that end in chunk k, but its first, from slot r + 1 on, as
// build() makes them.
void make_chunk_runs(std::size_t k, const unsigned char *buf, std::uint32_t *moved, run *r, chunk_found &f)
{
    const unsigned char *p = buf + 64;
    const std::int64_t i = reading.first_item + static_cast<std::int64_t>(k) * std::int64_t{chunk_items};
    std::size_t g = 0;
    while (g != chunk_groups && moved[g] == 0)
        ++g;
    f.least = N, f.many = 0;
    if (g == chunk_groups)
        return;
    int bit = std::countr_zero(moved[g]);
    std::int64_t start = i + 32 * static_cast<std::int64_t>(g) + bit;
    unsigned char c = p[64 * g + 2 * static_cast<std::size_t>(bit) + 1];
    f.first = start;
    moved[g] &= moved[g] - 1;
    std::int32_t least = N, many = 0;
    for (; g != chunk_groups; ++g) {
        const std::int64_t from = i + 32 * static_cast<std::int64_t>(g);
        for (std::uint32_t m = moved[g]; m != 0; m &= m - 1) {
            bit = std::countr_zero(m);
            *++r = make_run(start, from + bit - 1, c == '1');
            count_block(from + bit - start, least, many);
            start = from + bit;
            c = p[64 * g + 2 * static_cast<std::size_t>(bit) + 1];
        }
    }
    f.last = start, f.last_c = c;
    f.least = least, f.many = many;
}

// A thread's work on a row: chunks, until there are none left to take, or
// one is left to the reader on one thread, which then reads every chunk
// after it. A chunk waits only for the count of the chunks before it, not
// their runs.
void read_chunks()
{
    unsigned char *buf = reading.buffers + reading.threads.fetch_add(1) * chunk_room;
    auto *moved = reinterpret_cast<std::uint32_t *>(buf + 64 + chunk_bytes);
    for (std::size_t k; !reading.odd.load(std::memory_order_relaxed) && (k = reading.next.fetch_add(1)) < reading.chunks;) {
        chunk_found &f = reading.found[k];
        bool plain = read_chunk(k, buf, moved, f.count);
        if (!plain)
            reading.odd.store(true, std::memory_order_relaxed);
        std::size_t before;
        while ((before = f.closed.load(std::memory_order_acquire)) == 0)
            wait_while(f.closed, 0);
        plain = plain && before != no_more;
        reading.found[k + 1].closed.store(plain ? before + f.count : no_more, std::memory_order_release);
        wake(reading.found[k + 1].closed);
        if (plain)
            make_chunk_runs(k, buf, moved, solver.runs + reading.base + before, f);
    }
}

void read_in_chunks(std::int64_t n, std::int64_t size, std::int64_t &i, std::int64_t &start, unsigned char &c)
{
    if (solver.ieof || size < 0)
        return;
    reading.at = solver.taken - static_cast<std::int64_t>(solver.ilen - solver.ipos);
    const std::int64_t items = std::min(n - i + 1, (size - reading.at) / 2);
    if (items < static_cast<std::int64_t>(chunks_from * chunk_items))
        return;
    // The chunks close a run at most an item, and those runs are fewer
    // than too many, as there are fewer items: the reader on one thread
    // checks both block by block. Where the room for them could not be had
    // at once, it reads the row as the room grows.
    if (solver.slots < static_cast<std::size_t>(items) + 2) // untaken 0: no-room
        return; // unrun: no-room
    solver.helpers = helper_threads();
    if (solver.helpers == 0)
        return;
    reading.first_item = i;
    reading.chunks = static_cast<std::size_t>(items) / chunk_items;
    reading.base = static_cast<std::size_t>(solver.all);
    const std::size_t bytes = (reading.chunks + 1) * sizeof(chunk_found) + (solver.helpers + 1) * chunk_room;
    auto *t = table<unsigned char>(nullptr, 0, bytes);
    if (t == nullptr) // untaken 0: chunk-memory
        return;       // unrun: chunk-memory
    reading.found = reinterpret_cast<chunk_found *>(t);
    std::uninitialized_default_construct_n(reading.found, reading.chunks + 1);
    reading.buffers = t + (reading.chunks + 1) * sizeof(chunk_found);
    reading.next = 0;
    reading.threads = 0;
    reading.odd = false;
    reading.found[0].closed = 1;
    crew.work = read_chunks;
    start_round();
    read_chunks();
    end_round();
    // Each chunk's first run, which began before it, ends at its first change.
    std::size_t k = 0;
    for (; k != reading.chunks && reading.found[k + 1].closed != no_more; ++k) {
        const chunk_found &f = reading.found[k];
        if (f.count == 0)
            continue;
        solver.runs[reading.base + f.closed] = make_run(start, f.first - 1, c == '1');
        count_block(f.first - start, solver.m, solver.emptying);
        if (f.least < solver.m)
            solver.m = f.least, solver.emptying = 0;
        solver.emptying += f.least == solver.m ? f.many : 0;
        start = f.last, c = f.last_c;
    }
    solver.all = static_cast<std::int32_t>(reading.base + reading.found[k].closed - 1);
    i += static_cast<std::int64_t>(k) * std::int64_t{chunk_items};
    // The reader goes on from the first chunk left, as after a read that
    // ended just before it.
    const std::int64_t at = reading.at + static_cast<std::int64_t>(k) * std::int64_t{chunk_bytes};
    if (lseek(solver.fin, static_cast<off_t>(at), SEEK_SET) == -1) // untaken 0: seek
        die("cannot read dovak3.in", std::strerror(errno));       // unrun: seek
    solver.ipos = solver.ilen = 0;
    solver.taken = at;
    if (at >= wide_from)
        solver.touched = sizeof ibuf; // as the reader on one thread would have filled it by now
    drop_table(t, bytes);
}

#else

// Windows has no read at a place that leaves the file's offset alone, and
// reads its rows on one thread.
void read_in_chunks(std::int64_t, std::int64_t, std::int64_t &, std::int64_t &, unsigned char &) {}

#endif

// Cuts the round into pieces in row order, over the fresh runs or the live
// list.
std::size_t plan_pieces(bool fresh)
{
    piece *pc = solver.pieces;
    if (fresh) {
        // The first pass's pieces make their blocks apart, and the main
        // thread puts those kept on the live list, closed up from its start
        // as the pass on one thread leaves it: made in place, the blocks of
        // every piece would touch every page of the list's room, where most
        // of a row's blocks are not kept.
        const auto all = static_cast<std::size_t>(solver.all);
        for (std::size_t from = 1; from <= all; from += piece_blocks, ++pc) {
            pc->start = solver.piece_nodes + (from - 1) / piece_blocks % ring * piece_blocks;
            pc->first_slot = static_cast<std::uint32_t>(from);
            pc->count = std::min(piece_blocks, all + 1 - from);
        }
        return static_cast<std::size_t>(pc - solver.pieces);
    }
    std::size_t in = 0; // blocks in the piece being planned
    for (const segment *g = solver.segs, *end = g + solver.nsegs; g != end; ++g)
        for (node *b = g->begin; b != g->end;) {
            if (in == 0)
                pc->seg = g, pc->start = b;
            const std::size_t here = std::min<std::size_t>(piece_blocks - in, static_cast<std::size_t>(g->end - b));
            b += here;
            in += here;
            pc->count = in;
            if (in == piece_blocks)
                ++pc, in = 0;
        }
    return static_cast<std::size_t>(pc - solver.pieces) + (in != 0);
}

// What the main thread keeps as it joins the pieces up: the pass's open
// kind, the last block kept, which may yet absorb the next block, the list
// so far, and the least num and how many have it, over the blocks that are
// final: all but the last block of the last stretch, which is pending.
struct joined {
    open_kind open = open_kind::none;
    node *last = solver.a; // the stand-in before the first block, which absorbs nothing
    segment *segs = solver.spare_segs;
    node *pending = nullptr;
    std::int32_t least = N, many = 0;

    // A stretch of the list, whose blocks from begin to counted are yet to
    // be counted, and those from counted to its last block are counted.
    void add(node *begin, node *counted, node *end)
    {
        if (pending != nullptr)
            count_least(pending, pending + 1, least, many);
        count_least(begin, counted, least, many);
        if (segs != solver.spare_segs && segs[-1].end == begin)
            segs[-1].end = end; // the first pass's pieces follow one another
        else
            *segs++ = {begin, end};
        pending = end - 1;
    }
};

// Tidies piece pc's head onto the blocks kept before it, puts the blocks it
// keeps right before the piece's body, and adds the piece's blocks to the
// list. Another piece may be running meanwhile, but only in its own blocks.
// A piece of the first pass is copied to the end of the list, list_end,
// from where its buffer of blocks is used again; list_end is null after.
void join_piece(const piece &pc, joined &j, node *&list_end)
{
    node *kept = pc.start;
    for (const node *b = pc.start; b != pc.head_end; ++b) {
        const tidy_step step = step_of(j.open, solver.runs[b->first_run].kind, b->num == 0);
        if (step.absorbed)
            j.last->num += b->num;
        else if (step.kept)
            *kept = *b, j.last = kept++;
        j.open = step.next;
    }
    const auto head = static_cast<std::size_t>(kept - pc.start);
    const std::size_t body = pc.body == nullptr ? 0 : static_cast<std::size_t>(pc.end - pc.body);
    if (head + body == 0)
        return;
    node *begin;
    if (list_end != nullptr) {
        begin = list_end;
        std::memcpy(begin, pc.start, head * sizeof(node));
        if (body != 0)
            std::memcpy(begin + head, pc.body, body * sizeof(node));
        list_end += head + body;
    } else {
        begin = pc.body == nullptr ? pc.start : pc.body - head;
        std::memmove(begin, pc.start, head * sizeof(node));
    }
    // The piece counted its body but its last block.
    j.add(begin, begin + (body == 0 ? head - 1 : head), begin + head + body);
    j.last = begin + head + body - 1;
    if (body != 0) {
        if (pc.least < j.least)
            j.least = pc.least, j.many = pc.many;
        else if (pc.least == j.least)
            j.many += pc.many;
        j.open = pc.open;
    }
}

// Writes out a piece's numbers; false, with errno, where that fails.
bool write_piece(std::size_t i)
{
    unsigned char *out = solver.piece_out + i % ring * piece_room;
    return replace::write_all(solver.fout, out, static_cast<std::size_t>(solver.pieces[i].out_end - out));
}

// The last round of a large batch, on the main thread and the helpers.
template <bool Fresh, bool Mixed> writer last_round_in_pieces(writer w, std::int32_t rounds)
{
    w.p = out_file::flush(w.p); // what came before goes first
    crew.pieces = plan_pieces(Fresh);
    crew.rounds = rounds;
    crew.make = make_piece<Fresh, Mixed>;
    crew.work = help;
    crew.next = 0;
    crew.written = 0;
    crew.failed = false;
    for (auto &d : crew.done)
        d = 0;
    start_round();
    joined j;
    node *list_end = Fresh ? solver.a + 1 : nullptr;
    int error = 0;
    for (std::size_t i = 0; i < crew.pieces; ++i) {
        // Until piece i is done, the main thread makes the next piece
        // itself, where its buffer is free.
        for (std::size_t d; (d = crew.done[i % ring].load(std::memory_order_acquire)) != i + 1;) {
            std::size_t next = crew.next.load();
            if (next < crew.pieces && next < i + ring) {
                if (crew.next.compare_exchange_weak(next, next + 1))
                    make_next(next);
            } else {
                wait_while(crew.done[i % ring], d);
            }
        }
        if (!write_piece(i)) {
            error = errno;
            break;
        }
        join_piece(solver.pieces[i], j, list_end);
        crew.written.store(i + 1, std::memory_order_release);
        wake(crew.written);
    }
    if (error != 0) {
        // The helpers stop at their next piece, and wait for no buffer.
        crew.failed = true;
        crew.written = SIZE_MAX / 2;
        wake(crew.written);
    }
    end_round();
    if (error != 0)
        die("cannot write dovak.out", std::strerror(error));
    if (j.pending != nullptr)
        count_least(j.pending, j.pending + 1, j.least, j.many);
    std::swap(solver.segs, solver.spare_segs);
    solver.nsegs = static_cast<std::size_t>(j.segs - solver.segs);
    solver.live = 0;
    for (std::size_t k = 0; k < solver.nsegs; ++k)
        solver.live += static_cast<std::size_t>(solver.segs[k].end - solver.segs[k].begin);
    solver.m = j.least;
    solver.emptying = j.many;
    return w;
}

// The last round of a batch, tidy pass and all, in the form that suits it.
[[gnu::noinline]] writer last_round(writer w, std::int32_t rounds)
{
    std::size_t count = solver.fresh ? static_cast<std::size_t>(solver.all) : solver.live;
    // The helpers are there only for a row of many blocks. A pass of as
    // many has rounds: a row of no items has one block.
    if (solver.helpers != 0 && count >= pieces_from) {
        if (mixed(count, static_cast<std::size_t>(solver.emptying)))
            return solver.fresh ? last_round_in_pieces<true, true>(w, rounds) : last_round_in_pieces<false, true>(w, rounds);
        return solver.fresh ? last_round_in_pieces<true, false>(w, rounds) : last_round_in_pieces<false, false>(w, rounds);
    }
    if (mixed(count, static_cast<std::size_t>(solver.emptying)))
        return solver.fresh ? last_fresh_round<true>(w, rounds) : last_live_round<true>(w, rounds);
    return solver.fresh ? last_fresh_round<false>(w, rounds) : last_live_round<false>(w, rounds);
}

// One batch, m rounds, then the tidy pass, which runs with the last round:
// each block is tidied as soon as its last item of the batch is taken. Until
// the first tidy pass every block is a fresh run of its own, and the batch
// takes from the runs themselves; that pass makes the live list.
void batch()
{
    solver.cnt -= solver.emptying;
    const line_rule rule{solver.cnt == 1};
    writer w = solver.output;
    // Rounds over an empty live list would write nothing and tidy nothing.
    if (solver.fresh || solver.live != 0) {
        const std::int32_t rounds = solver.m;
        w = first_rounds(w, rounds, rule);
        w = last_round(w, rounds);
        if (rounds != 0)
            rule.after_round(w);
        solver.fresh = false;
    }
    rule.after_batch(w);
    solver.output = w;
}

// The close, and the new file put in the old one's place.
void close_out()
{
    end_helpers();
    out_file::flush(solver.output.p);
    if (replace::commit_output() != 0)
        die("cannot write dovak.out", std::strerror(errno));
}

// ---- solve and main

// Solves a row of n items, whose count is read.
void solve(std::int64_t n)
{
    build(n);
    close_file(solver.fin);
    reserve_live_list();
    // Opened only once the row is read, so that a row that cannot be read
    // makes no new file at all.
    open_out();
    // The loop stops after the ninth batch, or after the batch that leaves
    // cnt at 1, even while blocks still hold items.
    for (int t = 1;; ++t) {
        batch();
        if (t == 9 || solver.cnt == 1)
            break;
    }
    close_out();
}

// What --help shows.
constexpr char usage[] = "Usage: dovak222 [--help | --version]\n"
                        "Reads a row of 0/1 items from dovak3.in in the current directory, takes\n"
                        "the front item of every block in batches, and writes the numbers of the\n"
                        "items taken to dovak.out. Run it with no argument; its manual page,\n"
                        KIT_MANUAL("dovak222") ", says more.\n";

} // namespace

int main(int argc, char **argv)
{
    kit::start(argc, argv, "dovak222", usage);
    open_in();
    std::int64_t n = rd();
    solve(n);
    return 0;
}
