#include "account/QVThirdToken.h"

#include "core/JsonMapper.h"

namespace quelto {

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
