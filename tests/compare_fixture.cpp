// Solvers for dovak_compare's tests, good and bad, one a mode:
//   model         solves dovak3.in with the tests' plain model of dovak222
//   wrong         the same, but one digit off where the row's count ends in 3
//   short         the model, its last byte cut off
//   record LOG    the model, with each dovak3.in added to the file LOG
//   crash         dies of an illegal instruction
//   hang          starts a copy of itself that sleeps, says its process
//                 number on standard error, and sleeps
//   sleep         sleeps
//   silent        writes nothing
//   fail          says so on standard error and exits 1
//   folder        makes dovak.out a folder
//   clobber       the model, then a folder in place of dovak3.in
#include "generated_row.hpp"
#include "solver_model.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::string read(const char *name, std::ios::openmode mode)
{
    std::ifstream f(name, mode);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// What dovak222 writes for dovak3.in, read and written in text mode as a
// solver of the platform's would.
std::string solved(std::string &values)
{
    std::string why;
    if (!kit::generated_row(read("dovak3.in", std::ios::in), values, why)) {
        std::fprintf(stderr, "compare_fixture: not a generated row: %s\n", why.c_str());
        std::exit(3);
    }
    return kit::model(values);
}

void write(const std::string &out)
{
    std::ofstream f("dovak.out");
    f << out;
    if (!f.flush())
        std::exit(4);
}

[[noreturn]] void sleep_long()
{
    for (;;) {
#ifdef _WIN32
        Sleep(100000);
#else
        sleep(100);
#endif
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "model";
    std::string values;
    if (mode == "model") {
        write(solved(values));
    } else if (mode == "wrong") {
        std::string out = solved(values);
        if (values.size() % 10 == 3) {
            std::size_t at = out.find_first_of("0123456789", out.size() / 2);
            out[at] = out[at] == '9' ? '1' : static_cast<char>(out[at] + 1);
        }
        write(out);
    } else if (mode == "short") {
        std::string out = solved(values);
        out.pop_back();
        write(out);
    } else if (mode == "record" && argc > 2) {
        std::ofstream(argv[2], std::ios::binary | std::ios::app) << read("dovak3.in", std::ios::binary);
        write(solved(values));
    } else if (mode == "crash") {
        __builtin_trap();
    } else if (mode == "hang") {
#ifdef _WIN32
        intptr_t child = _spawnl(_P_NOWAIT, argv[0], argv[0], "sleep", nullptr);
        std::fprintf(stderr, "child %lu\n", child == -1 ? 0ul : GetProcessId(reinterpret_cast<HANDLE>(child)));
#else
        pid_t child = fork();
        if (child == 0)
            sleep_long();
        std::fprintf(stderr, "child %ld\n", static_cast<long>(child));
#endif
        sleep_long();
    } else if (mode == "sleep") {
        sleep_long();
    } else if (mode == "silent") {
    } else if (mode == "fail") {
        std::fprintf(stderr, "compare_fixture: cannot solve\n");
        return 1;
    } else if (mode == "clobber") {
        write(solved(values));
        std::filesystem::remove("dovak3.in");
        std::filesystem::create_directory("dovak3.in");
    } else if (mode == "folder") {
        std::filesystem::create_directory("dovak.out");
    } else {
        std::fprintf(stderr, "compare_fixture: unknown mode %s\n", mode.c_str());
        return 2;
    }
    return 0;
}
