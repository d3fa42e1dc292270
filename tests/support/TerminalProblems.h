#pragma once
// What the terminal printed, its problem lines ("! ...") first: a failure message that CI cuts
// short still shows what went wrong.

#include <string>

namespace quelto::testing {

std::string problemsThen(const std::string& output);

}  // namespace quelto::testing
