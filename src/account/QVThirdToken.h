#pragma once
// An OAuth2 token as the server describes it. The signed-in user's own token (QVToken) adds
// the moment it arrived.

#include <cstdint>
#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVThirdToken {
public:
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> scope;
    std::optional<std::string> token_type;
    std::optional<std::int64_t> expires_in;  // lifetime in seconds

    // The two parts the Authorization header is made of are there.
    bool hasCredentials() const;

    static const JsonFields<QVThirdToken>& jsonFields();
};

}  // namespace quelto
