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
#include "random_row.hpp"
#include "replace.hpp"

// The seed is the time in seconds, which a 32-bit time_t holds only until
// January 2038.
static_assert(sizeof(std::time_t) >= 8, "dovak_helper needs a 64-bit time_t");

namespace {

std::string text; // the row file, written out at once when it is whole

[[noreturn]] void die(const char *what, const char *why)
{
    std::fprintf(stderr, "dovak_helper: %s: %s\n", what, why);
    KIT_EXIT(1);
}

using random_row::ran;

// Makes the row file in text.
void sj() { random_row::make(text); }

// Writes the row to a new file that then replaces dovak.in whole
// (common/replace.hpp).
void write_row()
{
    if (replace::commit_output(text.data(), text.size()) != 0)
        die("cannot write dovak.in", std::strerror(errno));
}

// What --help shows.
constexpr char usage[] = "Usage: dovak_helper [--help | --version]\n"
                        "       dovak_helper --seed S\n"
                        "Writes a random row of 1 to 20000 items of kinds 0 and 1 to dovak.in in\n"
                        "the current directory, replacing it; dovak222 reads a row from dovak3.in.\n"
                        "The draws are seeded with the clock in seconds, or with S as if the clock\n"
                        "read S. Run it with no argument; its manual page,\n"
                        KIT_MANUAL("dovak_helper") ", says more.\n";

// Takes --seed S out of the arguments, wherever it stands, and leaves the
// rest to kit::take_arguments; the clock where there is none. A bad S is
// refused as a bad argument is, on one line with exit status 2.
std::time_t seed_of(int &argc, char **argv)
{
    std::time_t t = std::time(nullptr);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const char *why = i + 1 < argc ? random_row::read_seed(argv[i + 1], t) : "no number after it";
        if (why != nullptr) {
            std::fprintf(stderr, "dovak_helper: bad --seed: %s (try 'dovak_helper --help')\n", why);
            std::exit(2);
        }
        ++i;
    }
    argc = kept;
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    std::time_t seed = seed_of(argc, argv);
    kit::start(argc, argv, "dovak_helper", usage);
    random_row::seed(seed);
    if (replace::open_output("dovak.in") == -1)
        die("cannot open dovak.in", std::strerror(errno));
    sj();
    write_row();
    return 0;
}
