/*
 * Builds the name in one pass, upper-casing the first character kept and each one that follows a
 * dropped character: "a 2nd-try" gives "A2ndTry".
 */
#include "support/CaseName.h"

#include <cctype>

namespace quelto::testing {

std::string caseName(std::string_view words) {
    std::string name;
    bool upper = true;
    for (const char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

}  // namespace quelto::testing
