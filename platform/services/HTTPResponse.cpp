/*
 * Takes the media type and the charset out of the first Content-Type header, trimming the spaces
 * around each part.
 */
#include "services/HTTPResponse.h"

#include <algorithm>
#include <cctype>

namespace quelto {

namespace {

std::string trimmedField(std::string text) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    // The base of the reverse iterator lies just past the last character kept; text of spaces
    // alone is already empty here.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

}  // namespace

std::string HTTPResponse::mediaType() const {
    std::string type = headers.value("Content-Type");
    type = trimmedField(type.substr(0, type.find(';')));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

std::optional<std::string> HTTPResponse::charset() const {
    const std::string type = headers.value("Content-Type");
    // Goes from semicolon to semicolon: in text/html; charset="UTF-8" the one parameter is
    // charset="UTF-8", which gives UTF-8 once its quotes are cut.
    for (std::size_t at = type.find(';'); at != std::string::npos;) {
        const std::size_t next = type.find(';', at + 1);
        const std::string parameter =
            type.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        // Moved on before the checks, so that continue reaches the next parameter and not the same
        // one.
        at = next;
        const std::size_t equals = parameter.find('=');
        if (equals == std::string::npos ||
            !HTTPHeaders::sameName(trimmedField(parameter.substr(0, equals)), "charset")) {
            continue;
        }
        std::string value = trimmedField(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // An empty charset counts as none, and a later parameter may still give one.
        if (!value.empty()) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace quelto
