// dovak222: reads a row of 0/1 items from dovak3.in, takes the front item of
// every block in batches of rounds, and writes the taken item numbers to
// dovak.out.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>

namespace {

constexpr char in_name[] = "dovak3.in";
constexpr char out_name[] = "dovak.out";

// The most rounds one batch runs, and where its search for the smallest
// block starts.
constexpr std::int32_t N = 200009;

// One slot of the table: a block, and the run of items it was made from.
//
// Every block starts as a run of consecutive item numbers, so a queue is kept
// as runs rather than as numbers. The live list only ever loses slots, and a
// merge takes in the block that follows, so the queue of a live block i is the
// unspent runs of slots at, at + 1, ... up to (not including) i's nxt, in slot
// order: absorbing j hands over j's runs by taking over j's slots.
struct node {
    std::int32_t num;      // items not yet accounted for by a batch
    std::int32_t nxt;      // next slot of the live list; above all ends it
    std::int32_t at;       // no run before this slot still holds our items
    std::uint32_t lo, end; // this slot's run; spent once lo passes end
    std::int8_t kind;      // 1 for a run of the digit 1, else 0; 2 at the head
};

std::deque<node> a;    // slot 0 is the head, blocks take slots 1 to all
std::int32_t all;      // blocks made, and the highest block slot
std::int32_t cnt;      // drops when a block empties, not when one is absorbed
std::FILE *fin, *fout; // dovak3.in and dovak.out

unsigned char ibuf[1 << 16], obuf[1 << 16];
std::size_t ipos, ilen, olen;
bool ieof;

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "dovak222: %s: %s\n", what, why);
    std::exit(1);
}

bool fill()
{
    if (ieof)
        return false;
    ipos = 0;
    ilen = std::fread(ibuf, 1, sizeof ibuf, fin);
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

// Makes the next block from the run of items first to last, all character c.
void close(unsigned char c, std::int64_t first, std::int64_t last)
{
    if (all == INT32_MAX - 1)
        die("cannot hold dovak3.in", "too many blocks");
    ++all;
    a.push_back(node{static_cast<std::int32_t>(last - first + 1), all + 1, all,
                     static_cast<std::uint32_t>(first),
                     static_cast<std::uint32_t>(last), c == '1'});
}

// Reads the row by position: item 1 follows the count's terminator, and one
// separator is skipped before each later item, whatever it is. Items past the
// end of the file are read as the end of input: one last run of kind 0.
void build()
{
    std::int64_t n = rd();
    a.push_back(node{0, 1, 0, 1, 0, 2});
    std::int64_t start = 1;
    unsigned char c = byte(get()), prev = c;
    for (std::int64_t i = 2; i <= n; ++i) {
        if (at_end()) {
            // Every later read is the end of input too: items i to n are alike.
            c = byte(eof);
            if (c != prev)
                close(prev, start, i - 1), start = i;
            break;
        }
        get();
        c = byte(get());
        if (c != prev) {
            close(prev, start, i - 1);
            prev = c;
            start = i;
        }
    }
    close(c, start, n);
    cnt = all;
}

void flush()
{
    if (olen != 0 && std::fwrite(obuf, 1, olen, fout) != olen)
        die("cannot write dovak.out", std::strerror(errno));
    olen = 0;
}

// Writes x as "%d " would.
void put(std::uint32_t x)
{
    if (olen > sizeof obuf - 12)
        flush();
    char d[10];
    int k = 0;
    do
        d[k++] = static_cast<char>('0' + x % 10);
    while ((x /= 10) != 0);
    while (k > 0)
        obuf[olen++] = static_cast<unsigned char>(d[--k]);
    obuf[olen++] = ' ';
}

void endl()
{
    if (olen == sizeof obuf)
        flush();
    obuf[olen++] = '\n';
}

// Takes the front item of block b's queue.
std::uint32_t take(node &b)
{
    std::int32_t s = b.at;
    while (a[s].lo > a[s].end)
        ++s;
    b.at = s;
    return a[s].lo++;
}

// One batch: as many rounds as the smallest live block allows, at most N.
void out()
{
    std::int32_t m = N;
    for (std::int32_t i = a[0].nxt; i <= all; i = a[i].nxt)
        m = std::min(m, a[i].num);
    for (std::int32_t i = a[0].nxt; i <= all; i = a[i].nxt)
        if ((a[i].num -= m) == 0)
            --cnt;
    // The line rule follows cnt as it stands now, for the whole batch.
    bool lines = cnt == 1;
    if (a[0].nxt > all && !lines) {
        endl(); // rounds over an empty list write nothing
        return;
    }
    for (std::int32_t r = 0; r < m; ++r) {
        for (std::int32_t i = a[0].nxt; i <= all; i = a[i].nxt)
            put(take(a[i]));
        if (lines)
            endl();
    }
    if (!lines)
        endl();
}

// Unlinks the emptied blocks, then merges neighbours of equal kind pairwise:
// a block that has absorbed its neighbour is not compared again in the pass.
void tidy()
{
    std::int32_t p = 0; // the live block before i
    for (std::int32_t i = a[0].nxt; i <= all; i = a[i].nxt) {
        if (a[i].num == 0)
            a[p].nxt = a[i].nxt;
        else
            p = i;
    }
    std::int32_t i = a[0].nxt;
    while (i <= all && a[i].nxt <= all) {
        std::int32_t j = a[i].nxt;
        if (a[i].kind == a[j].kind) {
            a[i].num += a[j].num;
            a[i].nxt = a[j].nxt;
            i = a[i].nxt;
        } else {
            i = j;
        }
    }
}

void open_in()
{
    fin = std::fopen(in_name, "rb");
    if (fin == nullptr)
        die("cannot open dovak3.in", std::strerror(errno));
}

// The output is opened only once the row has been read, so a row that
// cannot be read leaves an earlier dovak.out as it was.
void open_out()
{
    fout = std::fopen(out_name, "w");
    if (fout == nullptr)
        die("cannot open dovak.out", std::strerror(errno));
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
    try {
        open_in();
        build();
        std::fclose(fin);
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
