// dovak222 against the plain model of the tests: on every row file the whole
// program runs, then the model on the row as a reader written apart from
// the program's reads it, and any difference between the two dovak.out
// texts is a finding. The model keeps a queue entry per item, so it checks
// rows of up to 100000 items; a row it cannot check (more items, or no
// count) the program still reads whole, but with a file-size limit of 0, so
// that its first write of dovak.out fails and ends the input there. Such a
// row would otherwise write up to nine batches of 200009 numbers that
// nothing checks, and the fuzzer would meet the rows of large counts a
// hundred times more slowly than the rest.
#include "each_input.hpp"

#define main dovak222_main
#include "dovak222.cpp"
#undef main
#include "solver_state.hpp"

// The command line of a run as the fuzzer makes it: the program alone.
char solver_name[] = "dovak222", *no_arguments[] = {solver_name, nullptr};

#include "row_reader.hpp"
#include "solver_model.hpp"

#include <string>

int main()
{
    return each_input([](const unsigned char *data, std::size_t size) {
        std::string values;
        write_input("dovak3.in", data, size);
        start_afresh();
        if (!uncounted([&] { return kit::row_of(data, size, values, 100000); })) {
            const output_limit cut(0);
            dovak222_main(1, no_arguments);
            return;
        }
        dovak222_main(1, no_arguments);
        uncounted([&] {
            std::FILE *f = std::fopen("dovak.out", "rb");
            std::string text;
            for (int ch; f != nullptr && (ch = std::getc(f)) != EOF;)
                text += static_cast<char>(ch);
            if (f == nullptr || text != kit::model(values))
                std::abort();
            return std::fclose(f);
        });
    });
}
