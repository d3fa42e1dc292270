#include "services/HTTPResponse.h"

#include <algorithm>
#include <cctype>

namespace quelto {

std::string HTTPResponse::mediaType() const {
    std::string type = headers.value("Content-Type");
    type = type.substr(0, type.find(';'));
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    type.erase(type.begin(), std::find_if(type.begin(), type.end(), notSpace));
    type.erase(std::find_if(type.rbegin(), type.rend(), notSpace).base(), type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

}  // namespace quelto
