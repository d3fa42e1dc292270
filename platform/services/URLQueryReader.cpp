/*
 * Checks an address with curl's URL parser, then splits its raw query by hand into decoded pairs
 * that valueForKey searches in order. Splitting comes before decoding, so "%26" or "%3D" inside a
 * value is not taken for a separator.
 */
#include "services/URLQueryReader.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "foundation/HexEscapes.h"

namespace quelto {

namespace {

// A part of a parsed URL as curl gives it (not decoded); none when it has none.
std::optional<std::string> urlPart(CURLU* handle, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    // curl allocated this text, so it is copied first and then released with curl_free.
    curl_free(text);
    return value;
}

}  // namespace

std::optional<URLQueryReader> URLQueryReader::read(std::string_view url) {
    if (url.empty() || url.size() > kMaxURLLength) {
        return std::nullopt;
    }
    // Frees the handle on each return below; curl_url gives null when memory runs out, hence the
    // test of the handle.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    // Only an address that names its scheme counts: curl would take "host/path" as http.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::optional<std::string> scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    const std::optional<std::string> host = urlPart(handle.get(), CURLUPART_HOST);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty()) {
        return std::nullopt;
    }
    URLQueryReader reader;
    reader.path_ = percentDecode(urlPart(handle.get(), CURLUPART_PATH).value_or("/"));
    const std::string query = urlPart(handle.get(), CURLUPART_QUERY).value_or("");
    std::size_t start = 0;
    // For "a=1&b=2", start goes from 0 to 4 to 8 and the loop ends, as 8 is past the size 7. An
    // empty query makes one pass and adds nothing.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = std::string_view(query).substr(start, end - start);
        // The first "=" splits: "k=a=b" reads as "k" and "a=b", and "k=" as an empty value.
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos) {
            reader.pairs_.emplace_back(percentDecode(pair.substr(0, equals)), percentDecode(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return reader;
}

std::optional<std::string> URLQueryReader::valueForKey(std::string_view key) const {
    for (const auto& [name, value] : pairs_) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

std::string URLQueryReader::percentDecode(std::string_view text) { return hexEscapesDecoded(text, '%'); }

}  // namespace quelto
