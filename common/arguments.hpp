// The command line of every program of the kit: --help and --version, each
// answered on standard output without touching a file, and nothing else.
// A program given no argument runs as it always has.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The kit's version, one for the programs and the packages: CMake defines it
// from the project's VERSION. A program compiled by hand, as a fuzzing
// driver is to replay a finding, has none.
#ifndef KIT_VERSION
#define KIT_VERSION "unknown (built without CMake)"
#endif

namespace kit {

// Returns where there is no argument. Otherwise every argument must be
// --help or --version (or, on Windows, /?, its own way to ask for help), or
// the program says which one it does not know, on one line as every error
// of the kit, and exits 2, as programs do for a bad command line; the first
// argument then says what to show: usage, which names the files the program
// reads and writes, or the version; then it exits 0. A failed write of
// either is an error: a help text lost on a full disk is no answer.
inline void take_arguments(int argc, char **argv, const char *program, const char *usage)
{
    if (argc < 2)
        return;
    auto help = [](std::string_view a) {
#ifdef _WIN32
        if (a == "/?")
            return true;
#endif
        return a == "--help";
    };
    for (int i = 1; i < argc; ++i)
        if (!help(argv[i]) && std::string_view(argv[i]) != "--version") {
            // The argument as it was given, but for its control characters,
            // written as escapes: a line break in it would break the one
            // line of the message, and an escape sequence would reach the
            // terminal. Through a buffer of the program's own, so that the
            // unbuffered standard error takes a short message in one write;
            // not a std::string, which would link a good part of the C++
            // library into each program, and cost every run its start.
            char line[4096];
            std::size_t n = 0;
            auto put = [&](const char *s) {
                for (; *s != '\0'; ++s) {
                    if (n == sizeof line) {
                        std::fwrite(line, 1, n, stderr);
                        n = 0;
                    }
                    line[n++] = *s;
                }
            };
            put(program);
            put(": unknown argument '");
            for (const char *c = argv[i]; *c != '\0'; ++c) {
                auto b = static_cast<unsigned char>(*c);
                char esc[8] = {*c, '\0'};
                if (b == '\n' || b == '\t' || b == '\r')
                    std::snprintf(esc, sizeof esc, "\\%c", b == '\n' ? 'n' : b == '\t' ? 't' : 'r');
                else if (b < 0x20 || b == 0x7f)
                    std::snprintf(esc, sizeof esc, "\\x%02x", b);
                put(esc);
            }
            put("' (try '");
            put(program);
            put(" --help')\n");
            std::fwrite(line, 1, n, stderr);
            std::exit(2);
        }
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

} // namespace kit
