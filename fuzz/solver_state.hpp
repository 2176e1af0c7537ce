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

// Gives back the tables of layout L, where the last input had them.
template <class L> void give_back_tables()
{
    // The live list may stand in the runs' table, and goes back with it.
    auto at = reinterpret_cast<std::uintptr_t>(a<L>), from = reinterpret_cast<std::uintptr_t>(runs<L>);
    if (at < from || at >= from + slots * sizeof(typename L::run))
        give_back(a<L>, static_cast<std::size_t>(all) + 1);
    a<L> = nullptr;
    give_back(runs<L>, slots);
    runs<L> = nullptr;
}

inline void start_afresh()
{
    give_back_tables<narrow>();
    give_back_tables<wide>();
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
