/*
 * Copies lines starting with "! " ahead of the full output, where they appear again; without such
 * lines the output is returned unchanged.
 */
#include "support/TerminalProblems.h"

#include <sstream>

namespace quelto::testing {

std::string problemsThen(const std::string& output) {
    std::string problems;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("! ")) {
            problems += line + "\n";
        }
    }
    if (problems.empty()) {
        return output;
    }
    return "problems the terminal reported:\n" + problems + "the whole output:\n" + output;
}

}  // namespace quelto::testing
