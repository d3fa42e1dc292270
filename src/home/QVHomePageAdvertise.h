#pragma once
// An advertisement of the home banner: a picture with a caption, shown where no activity is.

#include <cstdint>
#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVHomePageAdvertise {
public:
    std::int64_t id = 0;  // required; the banner picks its placeholder picture by it
    std::optional<std::string> title;
    std::optional<std::string> url;  // the picture's address, not a link

    static const JsonFields<QVHomePageAdvertise>& jsonFields();
};

}  // namespace quelto
