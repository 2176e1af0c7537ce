// dovak_helper: writes a random row of 1 to 20000 items of kinds 0 and 1 to
// dovak.in, in the row file format that dovak222 reads.

// Files past 2 GiB, and a 64-bit time_t for the seed, on 32-bit systems
// too: an earlier dovak.in past 2 GiB could not be opened, and time() would
// fail from 2038. No effect where both are 64-bit already.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "arguments.hpp"
#include "kit.hpp"
#include "replace.hpp"

// The seed is the time in seconds, which a 32-bit time_t holds only until
// January 2038.
static_assert(sizeof(std::time_t) >= 8, "dovak_helper needs a 64-bit time_t");

// Where the draws come from; a test build replays its own instead.
#ifndef DOVAK_HELPER_RAND
#define DOVAK_HELPER_RAND std::rand
#endif

namespace {

std::string text; // the row file, written out at once when it is whole

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "dovak_helper: %s: %s\n", what, why);
    KIT_EXIT(1);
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

// Makes one row file in text. Before each item the kind flips with a chance
// of one in four, so even the first item may be flipped.
void sj()
{
    std::int64_t n = ran(1, 20000);
    text = std::to_string(n) + kit::eol;
    std::int32_t k = static_cast<std::int32_t>(ran(0, 1));
    for (std::int64_t i = 0; i < n; ++i) {
        if (ran(0, 3) == 1)
            k = 1 - k;
        text += k ? "1 " : "0 ";
    }
}

// Writes the row to a new file that then replaces dovak.in whole
// (common/replace.hpp).
void write_row()
{
    if (replace::commit_output(text.data(), text.size()) != 0)
        die("cannot write dovak.in", std::strerror(errno));
}

// What --help shows.
constexpr char usage[] = "Usage: dovak_helper [--help | --version]\n"
                        "Writes a random row of 1 to 20000 items of kinds 0 and 1 to dovak.in in\n"
                        "the current directory, replacing it; dovak222 reads a row from dovak3.in.\n"
                        "Run it with no argument; its manual page,\n"
                        KIT_MANUAL("dovak_helper") ", says more.\n";

} // namespace

int main(int argc, char **argv)
{
    kit::start(argc, argv, "dovak_helper", usage);
    std::srand(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr))));
    if (replace::open_output("dovak.in") == -1)
        die("cannot open dovak.in", std::strerror(errno));
    sj();
    write_row();
    return 0;
}
