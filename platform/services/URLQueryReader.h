#pragma once
// Reads the query of an address that came from outside (a scanned code): the address must be
// a whole http or https URL with a host; its query is split into pairs at "&" and "=", and
// keys and values are percent-decoded. A key that is missing, or appears without "=", reads as
// nothing; the first of repeated keys wins. The address is never fetched or opened here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelto {

class URLQueryReader {
public:
    // Longer texts are refused without being parsed.
    static constexpr std::size_t kMaxURLLength = 4096;

    // None when `url` is not an http or https URL with a host.
    static std::optional<URLQueryReader> read(std::string_view url);

    std::optional<std::string> valueForKey(std::string_view key) const;
    const std::string& path() const { return path_; }

    // "%41" becomes "A"; a "%" not followed by two hexadecimal digits stays as it is.
    static std::string percentDecode(std::string_view text);

private:
    URLQueryReader() = default;

    std::string path_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace quelto
