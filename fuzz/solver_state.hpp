// Sets dovak222's state block back to how a new process starts it, for the
// drivers that run the whole program input after input in one process.
// Included after dovak222.cpp.
#pragma once

// Gives back a table of n T that table() made.
template <class T> void give_back(T *t, std::size_t n)
{
#ifdef __linux__
    if (t != nullptr)
        munmap(t, n * sizeof(T));
#else
    (void)n;
    std::free(t);
#endif
}

inline void start_afresh()
{
    // The live list may stand in the runs' table, and goes back with it.
    auto in_runs = [](const void *p) {
        auto at = reinterpret_cast<std::uintptr_t>(p), from = reinterpret_cast<std::uintptr_t>(runs);
        return at >= from && at < from + slots * sizeof(run);
    };
    if (!in_runs(a))
        give_back(a, static_cast<std::size_t>(all) + 1);
    a = nullptr;
    give_back(runs, slots);
    runs = nullptr;
    slots = 0;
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
