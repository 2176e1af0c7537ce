// Sets dovak222's state block back to how a new process starts it, for the
// drivers that run the whole program input after input in one process.
// Included after dovak222.cpp.
#pragma once

inline void start_afresh()
{
    std::free(runs);
    runs = nullptr;
    slots = 0;
    std::free(a);
    a = nullptr;
    live = 0;
    fresh = true;
    all = cnt = smallest = 0;
    m = N;
    fin = fout = -1;
    ipos = ilen = 0;
    taken = 0;
    touched = 0;
    olimit = obuf + sizeof ibuf - 16;
    ieof = false;
    out = {};
}
