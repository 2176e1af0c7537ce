// What dovak_helper may write: the one check of a generated row, for the
// generator's tests and its fuzzing driver.
#pragma once

#include <string>

namespace kit {

// Whether text is a row file the generator may write: a count from 1 to
// 20000 without leading zeros, a line feed, that many values each 0 or 1
// followed by one space, and nothing more. The values go to `values`; where
// it is not such a row, `why` says what is wrong.
inline bool generated_row(const std::string &text, std::string &values, std::string &why)
{
    const std::size_t eol = text.find('\n');
    const std::string count = text.substr(0, eol);
    if (eol == std::string::npos || count.empty() || count.size() > 5 || count[0] == '0' ||
        count.find_first_not_of("0123456789") != std::string::npos) {
        why = "no count line: " + text.substr(0, 40);
        return false;
    }
    values.clear();
    for (std::size_t i = eol + 1; i < text.size(); i += 2) {
        if ((text[i] != '0' && text[i] != '1') || i + 1 == text.size() || text[i + 1] != ' ') {
            why = "not a value and a space at byte " + std::to_string(i);
            return false;
        }
        values += text[i];
    }
    const long n = std::stol(count);
    if (n > 20000 || static_cast<long>(values.size()) != n) {
        why = "count " + std::to_string(n) + " for " + std::to_string(values.size()) + " values";
        return false;
    }
    return true;
}

} // namespace kit
