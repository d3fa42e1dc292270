/*
 * Checks a token for usable credentials and maps its five optional JSON keys.
 */
#include "account/QVThirdToken.h"

#include "core/JsonMapper.h"

namespace quelto {

// An absent part and an empty one count alike: a token with an access_token but an empty
// token_type gives false.
bool QVThirdToken::hasCredentials() const {
    return access_token && !access_token->empty() && token_type && !token_type->empty();
}

const JsonFields<QVThirdToken>& QVThirdToken::jsonFields() {
    static const auto fields = JsonFields<QVThirdToken>()
                                   .optional("access_token", &QVThirdToken::access_token)
                                   .optional("refresh_token", &QVThirdToken::refresh_token)
                                   .optional("scope", &QVThirdToken::scope)
                                   .optional("token_type", &QVThirdToken::token_type)
                                   .optional("expires_in", &QVThirdToken::expires_in);
    return fields;
}

}  // namespace quelto
