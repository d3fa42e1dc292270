#pragma once
// A request as it goes out: method, URL, headers and body. The HTTP client builds one from a
// URL and parameters; callers that need more (uploads) build their own.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "services/HTTPHeaders.h"

namespace quelto {

enum class HTTPMethod { GET, POST, PUT, PATCH, DELETE };

std::string_view methodName(HTTPMethod method);

class HTTPRequest {
public:
    HTTPRequest() = default;
    HTTPRequest(HTTPMethod method, std::string url) : method(method), url(std::move(url)) {}

    // The whole file becomes the body; false when it cannot be read.
    bool setBodyFile(const std::filesystem::path& file);

    HTTPMethod method = HTTPMethod::GET;
    std::string url;
    HTTPHeaders headers;
    std::string body;
};

}  // namespace quelto
