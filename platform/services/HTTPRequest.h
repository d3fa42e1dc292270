#pragma once
// A request as it goes out: method, URL, headers and body. The HTTP client builds one from a
// URL and parameters; callers that need more (uploads) build their own.

#include <cstdint>
#include <filesystem>
#include <optional>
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

    // A file sent as the body, streamed from disk while the request goes.
    struct BodyFile {
        std::filesystem::path path;
        // What is sent: a file that has shrunk by then fails the request, one that has grown
        // sends only this much.
        std::uint64_t size = 0;
    };

    // The file, at its present size, becomes the body; false when it cannot be read.
    bool setBodyFile(const std::filesystem::path& file);

    HTTPMethod method = HTTPMethod::GET;
    std::string url;
    HTTPHeaders headers;
    // Sent when there is no body file.
    std::string body;
    std::optional<BodyFile> bodyFile;
};

}  // namespace quelto
