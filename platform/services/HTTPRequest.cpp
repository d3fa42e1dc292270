#include "services/HTTPRequest.h"

#include <optional>

#include "foundation/FileManager.h"

namespace quelto {

std::string_view methodName(HTTPMethod method) {
    switch (method) {
        case HTTPMethod::GET:
            return "GET";
        case HTTPMethod::POST:
            return "POST";
        case HTTPMethod::PUT:
            return "PUT";
        case HTTPMethod::PATCH:
            return "PATCH";
        case HTTPMethod::DELETE:
            return "DELETE";
    }
    return "GET";
}

bool HTTPRequest::setBodyFile(const std::filesystem::path& file) {
    std::optional<std::string> contents = FileManager::readFile(file);
    if (!contents) {
        return false;
    }
    body = std::move(*contents);
    return true;
}

}  // namespace quelto
