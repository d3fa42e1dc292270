#pragma once
// A finished request as its handlers see it: the status and headers of the answer, if one
// arrived, and the answer text (the body, already decoded when it came gzipped).

#include <optional>
#include <string>

#include "services/HTTPHeaders.h"

namespace quelto {

class HTTPResponse {
public:
    // The media type of the answer, lower case, without parameters ("application/json").
    std::string mediaType() const;
    // The charset parameter of its Content-Type, unquoted, as the answer spells it.
    std::optional<std::string> charset() const;

    std::string url;
    long statusCode = 0;  // 0 when no answer arrived
    HTTPHeaders headers;
    std::string text;
};

}  // namespace quelto
