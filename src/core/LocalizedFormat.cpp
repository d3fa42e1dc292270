#include "core/LocalizedFormat.h"

#include <array>
#include <string_view>

#include "foundation/LocalizedStringTable.h"

namespace quelto {

namespace {

// Longest first, so "%lld" is not read as "%l" and a stray "ld".
constexpr std::array<std::string_view, 4> kPlaceholders = {"%lld", "%ld", "%@", "%d"};

// The length of the placeholder at the start of `rest`; 0 when none begins there.
std::size_t placeholderLength(std::string_view rest) {
    for (std::string_view placeholder : kPlaceholders) {
        if (rest.starts_with(placeholder)) {
            return placeholder.size();
        }
    }
    return 0;
}

}  // namespace

std::string LocalizedFormat::string(const std::string& key, const std::vector<std::string>& values) {
    return fill(NSLocalizedString(key), values);
}

std::string LocalizedFormat::fill(const std::string& format, const std::vector<std::string>& values) {
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size();) {
        const std::string_view rest = std::string_view(format).substr(i);
        if (rest.starts_with("%%")) {
            text += '%';
            i += 2;
        } else if (const std::size_t length = placeholderLength(rest); length > 0) {
            if (next < values.size()) {
                text += values[next];
            }
            ++next;
            i += length;
        } else {
            text += format[i];
            ++i;
        }
    }
    return text;
}

}  // namespace quelto
