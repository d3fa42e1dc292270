/*
 * Creates a uniquely named folder under the system's temporary directory and deletes the tree on
 * destruction.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace quelto::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelto-test-XXXXXX").string();
    // Replaces the X's in place, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quelto::testing
