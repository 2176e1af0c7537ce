// dovak222: reads a row of 0/1 items from dovak3.in, takes the front item of
// every block in batches of rounds, and writes the taken item numbers to
// dovak.out.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The most rounds one batch runs, and where its search for the smallest
// block starts.
constexpr std::int32_t N = 200009;

// The items of block b of the row (the b-th run from the left) are the run
// lo to end of slot b, all of one kind; a run is spent once lo passes end.
// Item numbers stay below 2^31, so lo can pass end without overflow, and end
// leaves a bit for the kind.
struct run {
    std::uint32_t lo;
    std::uint32_t end : 31, kind : 1;
};

// A live block. The live list only ever loses blocks, and a merge joins a
// block to the one after it, so a live block's queue is the unspent runs from
// slot at up to the slot of the next live block, in slot order: absorbing a
// block hands over its runs without moving them. Slots stay below 2^31, which
// leaves a bit of at for the kind.
struct node {
    std::int32_t num;        // items not yet accounted for by a batch
    std::uint32_t at : 31;   // no run before this slot holds any of our items
    std::uint32_t kind : 1;  // 1 for a run of the digit 1, else 0
};

std::vector<run> runs;         // slot 0 is unused; blocks take slots 1 to all
std::vector<node> a;           // the live list, in row order, kept without gaps
bool fresh = true;             // before the first tidy pass, the runs are the blocks
std::int32_t all;              // blocks made, and the highest slot
std::int32_t cnt;              // drops when a block empties, not when one is absorbed
std::int32_t m;                // rounds in this batch; tidy() takes them off num
std::FILE *fin, *fout;         // dovak3.in and dovak.out

unsigned char ibuf[1 << 16], obuf[1 << 16];
std::size_t ipos, ilen, olen;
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

void open_in()
{
    fin = std::fopen("dovak3.in", "rb");
    if (fin == nullptr)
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
    ilen = std::fread(ibuf, 1, sizeof ibuf, fin);
    if (const void *z = std::memchr(ibuf, 0x1a, ilen)) {
        ilen = static_cast<std::size_t>(static_cast<const unsigned char *>(z) - ibuf);
        ieof = true;
        return ilen != 0;
    }
    if (ilen == 0) {
        if (std::ferror(fin))
            die("cannot read dovak3.in", std::strerror(errno));
        ieof = true;
    }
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

// Makes the next block from the items first to last, all of character c.
void close(unsigned char c, std::int64_t first, std::int64_t last)
{
    if (all == INT32_MAX - 1)
        die("cannot hold dovak3.in", "too many blocks");
    if (all == 0)
        runs.push_back({1, 0, 0});
    ++all;
    runs.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), c == '1'});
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

// Where f stands, and a move to elsewhere in it, in 64 bits on every
// platform: a row file may pass 2 GiB, and long is 32 bits on Windows.
std::int64_t tell(std::FILE *f)
{
#ifdef _WIN32
    return _ftelli64(f);
#else
    return ftello(f);
#endif
}

int seek(std::FILE *f, std::int64_t at, int whence)
{
#ifdef _WIN32
    return _fseeki64(f, at, whence);
#else
    return fseeko(f, static_cast<off_t>(at), whence);
#endif
}

// Makes room for as many blocks as the row can have, so the runs never move
// while they grow: at most one a value present, and one more for the items
// past the end of the file. Room that is never used is never touched.
void reserve(std::int64_t n)
{
    std::int64_t here = tell(fin);
    if (here < 0 || seek(fin, 0, SEEK_END) != 0)
        return; // not a plain file: let the runs grow as they must
    std::int64_t size = tell(fin);
    if (size < 0 || seek(fin, here, SEEK_SET) != 0)
        die("cannot read dovak3.in", std::strerror(errno));
    std::int64_t left = size - here + static_cast<std::int64_t>(ilen - ipos);
    auto most = static_cast<std::size_t>(std::min(n, left / 2 + 1) + 1);
    try {
        runs.reserve(most + 1);
    } catch (const std::bad_alloc &) {
        // Far more than a row like this needs; grow instead.
    }
}

// Reads the row by position: item 1 follows the count's terminator, and one
// separator is skipped before each later item, whatever it is. Items past the
// end of the file read as the end of input: one last run of kind 0.
void build()
{
    std::int64_t n = rd();
    reserve(n);
    std::int64_t start = 1;
    unsigned char c = byte(get()), prev = c;
    for (std::int64_t i = 2; i <= n; ++i) {
        if (!quick_item(c)) {
            if (at_end()) {
                // Every later read is the end of input too: items i to n are alike.
                c = byte(eof);
                if (c != prev)
                    close(prev, start, i - 1), start = i;
                break;
            }
            get();
            c = byte(get());
        }
        if (c != prev) {
            close(prev, start, i - 1);
            prev = c;
            start = i;
        }
    }
    close(c, start, n);
    cnt = all;
}

// Takes all the memory the batches will need, the live list, before
// dovak.out is opened: running out of memory then leaves an earlier
// dovak.out as it was.
void reserve_live_list() { a.reserve(static_cast<std::size_t>(all)); }

// dovak.out is a text file of the platform's, whose line end is CR LF on
// Windows. It is written in binary, line ends and all, so that what each
// write did is the system's own answer.
#ifdef _WIN32
constexpr char eol[] = "\r\n";
#else
constexpr char eol[] = "\n";
#endif

// The stream is unbuffered: obuf is its buffer, and so nothing is
// allocated once the file is open.
void open_out()
{
    fout = std::fopen("dovak.out", "wb");
    if (fout == nullptr)
        die("cannot open dovak.out", std::strerror(errno));
    std::setvbuf(fout, nullptr, _IONBF, 0);
}

// Writes what it can of n bytes at p to f, an unbuffered binary stream; 0
// with errno set where it writes nothing. The Windows C library reports a
// short write as a failure, and loses both how much it wrote and why, so
// there the system is asked directly; where it writes nothing, one byte
// through the C library, which cannot be short, either goes through or
// sets errno from the system's own error.
std::size_t write_some(std::FILE *f, const unsigned char *p, std::size_t n)
{
#ifdef _WIN32
    DWORD wrote = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    if (WriteFile(h, p, static_cast<DWORD>(n < (1u << 30) ? n : 1u << 30), &wrote, nullptr) && wrote != 0)
        return wrote;
    return _write(_fileno(f), p, 1) == 1 ? 1 : 0;
#else
    return std::fwrite(p, 1, n, f);
#endif
}

// After a short write errno need not say why, so the rest is tried again
// until a write makes no progress: that one sets errno to the true reason.
void flush()
{
    for (std::size_t at = 0; at < olen; std::clearerr(fout)) {
        std::size_t wrote = write_some(fout, obuf + at, olen - at);
        if (wrote == 0)
            die("cannot write dovak.out", std::strerror(errno));
        at += wrote;
    }
    olen = 0;
}

// Writes x as "%d " would: two digits at a time, from the right.
void put(std::uint32_t x)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    if (olen > sizeof obuf - 12)
        flush();
    std::size_t len = x < 100000 ? (x < 100 ? (x < 10 ? 1 : 2) : x < 1000 ? 3 : x < 10000 ? 4 : 5)
                                 : x < 10000000 ? (x < 1000000 ? 6 : 7)
                                 : x < 100000000 ? 8 : x < 1000000000 ? 9 : 10;
    unsigned char *p = obuf + olen + len;
    *p = ' ';
    olen += len + 1;
    for (; x >= 100; x /= 100)
        p -= 2, std::memcpy(p, pairs + 2 * (x % 100), 2);
    if (x >= 10)
        std::memcpy(p - 2, pairs + 2 * x, 2);
    else
        p[-1] = static_cast<unsigned char>('0' + x);
}

void endl()
{
    if (olen > sizeof obuf - (sizeof eol - 1))
        flush();
    std::memcpy(obuf + olen, eol, sizeof eol - 1);
    olen += sizeof eol - 1;
}

// Takes the front item of block b's queue.
std::uint32_t take(node &b)
{
    std::uint32_t s = b.at;
    while (runs[s].lo > runs[s].end)
        ++s;
    b.at = s;
    return runs[s].lo++;
}

// The items a run has left. end is widened first: as a bit-field it would
// otherwise be promoted to int, and end + 1 overflow at the last item.
std::int32_t left(const run &r) { return static_cast<std::int32_t>(std::uint32_t{r.end} + 1 - r.lo); }

// One batch: as many rounds as the smallest live block allows, at most N.
// Until the first tidy pass every block is a fresh run of its own, and the
// batch takes from the runs themselves.
void out()
{
    m = N;
    std::int32_t emptied = 0; // the blocks as small as the smallest
    auto see = [&emptied](std::int32_t num) {
        if (num < m)
            m = num, emptied = 0;
        if (num == m)
            ++emptied;
    };
    if (fresh) {
        for (std::int32_t s = 1; s <= all; ++s)
            see(left(runs[s]));
    } else {
        for (const node &b : a)
            see(b.num);
    }
    cnt -= emptied;
    // The line rule follows cnt as it stands now, for the whole batch.
    bool lines = cnt == 1;
    if (!fresh && a.empty() && !lines) {
        endl(); // rounds over an empty list write nothing
        return;
    }
    for (std::int32_t r = 0; r < m; ++r) {
        if (fresh) {
            for (std::int32_t s = 1; s <= all; ++s)
                put(runs[s].lo++);
        } else {
            for (node &b : a)
                put(take(b));
        }
        if (lines)
            endl();
    }
    if (!lines)
        endl();
}

// Drops the emptied blocks, then merges neighbours of equal kind pairwise: a
// block that has just absorbed its neighbour is not compared again in the
// pass. Both walks are done in one, closing up the live list as it goes; the
// first pass makes the list from the runs.
void tidy()
{
    std::size_t w = 0; // blocks kept so far
    bool open = false; // whether the last kept block may absorb the next
    auto keep = [&w, &open](node b) {
        if (b.num == 0)
            return;
        if (open && a[w - 1].kind == b.kind) {
            a[w - 1].num += b.num;
            open = false;
            return;
        }
        // Later passes work in place: w never passes the block being read.
        if (w == a.size())
            a.push_back(b);
        else
            a[w] = b;
        ++w;
        open = true;
    };
    if (fresh) {
        fresh = false;
        for (std::int32_t s = 1; s <= all; ++s)
            keep({left(runs[s]), static_cast<std::uint32_t>(s), runs[s].kind});
    } else {
        for (node b : a) {
            b.num -= m;
            keep(b);
        }
    }
    a.resize(w);
}

void close_out()
{
    flush();
    if (std::fclose(fout) != 0)
        die("cannot write dovak.out", std::strerror(errno));
}

} // namespace

int main()
{
    standard_streams();
    try {
        open_in();
        build();
        std::fclose(fin);
        reserve_live_list();
        // Opened only once the row is read, so a row that cannot be read
        // leaves an earlier dovak.out as it was.
        open_out();
        // The loop stops after the ninth batch, or after the batch that leaves
        // cnt at 1, even while blocks still hold items.
        for (int t = 1;; ++t) {
            out();
            tidy();
            if (t == 9 || cnt == 1)
                break;
        }
        close_out();
    } catch (const std::bad_alloc &) {
        die("cannot hold dovak3.in", "out of memory");
    }
    return 0;
}
