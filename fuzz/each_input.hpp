// Hands a driver its inputs. Built by AFL++'s compiler, the driver takes
// input after input in one process, each from shared memory (persistent
// mode), so a run costs no fork and no program start. Built by any other
// compiler it runs once, on its standard input, which replays a finding:
//   clang++ -std=c++20 -g -fsanitize=address,undefined -Iremainder_scan -Icommon fuzz/scan_driver.cpp
//   ./a.out < build/fuzz/findings/mirel0/default/crashes/id:...
// Include it before the program's source: a program's failure, which would
// end the process, ends only the input here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h> // AFL++'s macros read standard input where there is no shared memory
#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

#ifdef __AFL_FUZZ_TESTCASE_LEN
__AFL_FUZZ_INIT();
#endif
#ifdef __AFL_COVERAGE
__AFL_COVERAGE();
#endif

// Runs a driver's own check of what the program did, and gives its answer,
// with neither its paths nor its comparisons shown to the fuzzer: a loop of
// one division per k, say, would otherwise make a new path of every range
// length, and fill the comparison log with its counters, so that the
// fuzzer spent its time on the check rather than on the program.
template <class Check> auto uncounted(Check check)
{
#ifdef __AFL_COVERAGE
    __AFL_COVERAGE_OFF();
    auto result = check();
    __AFL_COVERAGE_ON();
    return result;
#else
    return check();
#endif
}

struct input_failed {
    int status;
};

[[noreturn]] inline void fail_input(int status) { throw input_failed{status}; }

#define KIT_EXIT fail_input

// Descriptors below this one that are open before the first input; a failure
// can leave a program's file open, which the next input must not inherit.
// AFL++'s own descriptors lie above it.
constexpr int kit_fd_limit = 190;

// Lays the input out as the program's input file, name, in the driver's folder.
inline void write_input(const char *name, const unsigned char *data, std::size_t size)
{
    std::FILE *f = std::fopen(name, "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

template <class Run> int each_input(Run run)
{
    std::vector<bool> ours(kit_fd_limit);
    for (int fd = 0; fd < kit_fd_limit; ++fd)
        ours[static_cast<std::size_t>(fd)] = fcntl(fd, F_GETFD) != -1;
    auto one = [&](const unsigned char *data, std::size_t size) {
        try {
            run(data, size);
        } catch (const input_failed &) {
            for (int fd = 0; fd < kit_fd_limit; ++fd)
                if (!ours[static_cast<std::size_t>(fd)])
                    close(fd);
        }
    };
#ifdef __AFL_FUZZ_TESTCASE_LEN
    // Under afl-fuzz, __AFL_INIT() returns in a child of the fork server,
    // which stops itself between inputs. A fuzzer that ends kills the server
    // alone, and a stopped child would be left behind for good: the child
    // dies with the server, or at once where the server is already gone.
    const pid_t server = getpid();
    __AFL_INIT();
#ifdef __linux__
    if (getpid() != server) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server)
            _exit(0);
    }
#endif
    const unsigned char *buf = __AFL_FUZZ_TESTCASE_BUF;
    while (__AFL_LOOP(10000))
        one(buf, static_cast<std::size_t>(__AFL_FUZZ_TESTCASE_LEN));
#else
    std::vector<unsigned char> in(std::istreambuf_iterator<char>(std::cin), {});
    one(in.data(), in.size());
#endif
    return 0;
}
