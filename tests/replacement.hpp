// The replacement of a program's output, one behaviour of all three
// programs: one table, with the program as its column. Each program's test
// adds the rows for itself to its own table.
#pragma once

#include "harness.hpp"

#include <string>
#include <vector>

namespace kit {

// A program as the table sees it: what it reads for a short run, its
// output's name, and what that run writes there.
struct Program {
    std::string name;
    std::vector<Entry> input;
    std::string output;
    Entry result;
};

Program solver();
Program generator();
Program scan();

// The rows of the replacement for the program p.
std::vector<Case> replacement_cases(const Program &p);

} // namespace kit
