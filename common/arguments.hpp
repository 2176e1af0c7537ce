// How every program of the kit starts: its command line, --help and
// --version, each answered on standard output without touching a file, and
// nothing else; then its standard streams.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kit.hpp"
#include "streams.hpp"

// CMake defines the kit's version; a program compiled by hand has none.
#ifndef KIT_VERSION
#define KIT_VERSION "unknown (built without CMake)"
#endif

namespace kit {

// Returns where there is no argument. An argument other than --help or
// --version (or /? on Windows) is refused on one line, exit status 2, its
// control characters as escapes: a line break would break the line, and a
// terminal acts on the others. C1 controls count, raw or in UTF-8 (C2 80 to
// C2 9F), but not on Windows, whose ANSI code page prints 0x80-0x9F as
// letters. Otherwise the first argument says what to show, and the program
// exits 0, or 1 where the text could not be written.
inline void take_arguments(int argc, char **argv, const char *program, const char *usage)
{
    auto help = [](std::string_view a) { return a == "--help" || (a == "/?" && windows); };
    auto c1 = [](std::string_view a, std::size_t j) {
        return !windows && j < a.size() && static_cast<unsigned char>(a[j]) - 0x80u < 0x20;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (help(a) || a == "--version")
            continue;
        static char buffer[4096]; // so that a short message is one write
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fprintf(stderr, "%s: unknown argument '", program);
        static constexpr char named[] = "\n\t\r";
        for (std::size_t j = 0; j < a.size(); ++j) {
            const auto b = static_cast<unsigned char>(a[j]);
            if (const char *n = std::strchr(named, b))
                std::fprintf(stderr, "\\%c", "ntr"[n - named]);
            else if (b < 0x20 || b == 0x7f || c1(a, j) || (b == 0xc2 && c1(a, j + 1)))
                std::fprintf(stderr, "\\x%02x", b);
            else
                std::fputc(b, stderr);
        }
        std::fprintf(stderr, "' (try '%s --help')\n", program);
        std::exit(2);
    }
    if (argc < 2)
        return;
    if (help(argv[1]))
        std::fputs(usage, stdout);
    else
        std::printf("%s (dovak kit) %s\n", program, KIT_VERSION);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

// How every program starts: its command line taken, then its standard
// streams made sure of, or the program ends, before it touches a file.
inline void start(int argc, char **argv, const char *program, const char *usage)
{
    take_arguments(argc, argv, program, usage);
    if (!standard_streams()) {
        std::fprintf(stderr, "%s: cannot open /dev/null: %s\n", program, std::strerror(errno)); // unrun: devnull
        std::exit(1);                                                                     // unrun: devnull
    }
}

} // namespace kit
