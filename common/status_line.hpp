// A program's line of progress on standard error, where that is a terminal:
// rewritten in place at most four times a second, and erased at the end, so
// that a finished run leaves the terminal as it was.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kit {

struct status_line {
    using clock = std::chrono::steady_clock;
#ifdef _WIN32
    bool on = _isatty(2) != 0;
#else
    bool on = isatty(2) != 0;
#endif
    clock::time_point start = clock::now(), shown = start;
    std::size_t width = 0; // of the line on the terminal, or 0

    // Seconds since the start, where a new line is due: on a terminal and a
    // quarter of a second or more after the last; otherwise below 0.
    double due()
    {
        if (!on)
            return -1;
        const auto now = clock::now();
        if (now - shown < std::chrono::milliseconds(250))
            return -1;
        return std::chrono::duration<double>(now - start).count();
    }

    // Puts line in place of the one shown, which is then shown now.
    void show(const char *line, int len)
    {
        shown = clock::now();
        std::fprintf(stderr, "\r%-*s", static_cast<int>(width), line);
        width = std::max(width, static_cast<std::size_t>(len));
    }

    void erase()
    {
        if (width != 0)
            std::fprintf(stderr, "\r%*s\r", static_cast<int>(width), "");
        width = 0;
    }
};

} // namespace kit
