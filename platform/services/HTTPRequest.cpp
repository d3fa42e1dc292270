/*
 * Gives methods their names on the wire and turns a file into a request body, checked and measured
 * when it is set.
 */
#include "services/HTTPRequest.h"

#include <fstream>
#include <system_error>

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
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The trial open catches a file that exists but may not be read.
    if (error || !std::filesystem::is_regular_file(file, error) || !std::ifstream(file, std::ios::binary)) {
        return false;
    }
    // Nothing is changed before this point, so a failed call keeps the former body.
    bodyFile = BodyFile{file, static_cast<std::uint64_t>(size)};
    body.clear();
    return true;
}

}  // namespace quelto
