// Sets dovak222's state back to how a new process starts it, for the
// drivers that run the whole program input after input in one process.
// Included after dovak222.cpp.
#pragma once

#include <sys/resource.h>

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

// Gives back the tables the last input had, then starts from state{}, the
// state a new process has, so that no field is left out.
inline void start_afresh()
{
    // The live list may stand in the runs' table, and goes back with it.
    auto at = reinterpret_cast<std::uintptr_t>(solver.a), from = reinterpret_cast<std::uintptr_t>(solver.runs);
    if (at < from || at >= from + solver.slots * sizeof(run))
        give_back(solver.a, static_cast<std::size_t>(solver.all) + 1);
    give_back(solver.runs, solver.slots);
    // The tables of a row whose rounds may run in pieces.
    if (solver.pieces != nullptr)
        give_back(solver.piece_out, piece_tables_bytes(static_cast<std::size_t>(solver.all) / piece_blocks + 2));
    solver = state{};
}

// A limit on the size of dovak.out for as long as it lives, however the
// input ends: a write past it fails, and the program ends the input there
// as it ends a run on a full disk.
struct output_limit {
    rlimit old{};
    explicit output_limit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &old) != 0)
            std::abort();
        rlimit cut = old;
        cut.rlim_cur = std::min(bytes, old.rlim_max);
        if (setrlimit(RLIMIT_FSIZE, &cut) != 0)
            std::abort();
    }
    ~output_limit() { setrlimit(RLIMIT_FSIZE, &old); }
    output_limit(const output_limit &) = delete;
    output_limit &operator=(const output_limit &) = delete;
};
