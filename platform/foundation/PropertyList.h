#pragma once
// Reads XML property lists, the form the app's list resources ship in: arrays, dictionaries,
// strings, integers, reals and booleans, as JSON values (a dictionary an object, an array an
// array). Dates and data are not used by any resource and fail the read. Text that is no
// property list fails whole; nesting deeper than kMaxDepth and text longer than kMaxBytes fail
// before anything is built from them.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quelto {

class PropertyList {
public:
    static constexpr std::size_t kMaxDepth = 32;
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    static std::optional<nlohmann::json> readXML(std::string_view text);
    // The property list in the bundle's resource folder named `name` (with its extension).
    static std::optional<nlohmann::json> readResource(const std::string& name);
};

}  // namespace quelto
