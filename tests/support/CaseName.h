#pragma once
// The name of a parameterised test case made from its words ("the home tab's refresh" ->
// "TheHomeTabSRefresh"): letters and digits only, as GoogleTest requires.

#include <string>
#include <string_view>

namespace quelto::testing {

std::string caseName(std::string_view words);

}  // namespace quelto::testing
