/*
 * Ties the token types to their JSON keys, each map extending its base's, and tells a token worth
 * keeping by its credentials and the absence of `meta`. The maps are built on first use and shared
 * afterwards.
 */
#include "account/QVToken.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVToken>& QVToken::jsonFields() {
    static const auto fields = JsonFields<QVToken>()
                                   .inherit(QVThirdToken::jsonFields())
                                   .local("token_refresh_time", &QVToken::token_refresh_time);
    return fields;
}

bool QVTokenAnswer::isUsableToken() const {
    return !meta && hasCredentials();
}

const JsonFields<QVTokenAnswer>& QVTokenAnswer::jsonFields() {
    static const auto fields =
        JsonFields<QVTokenAnswer>().inherit(QVToken::jsonFields()).optional("meta", &QVTokenAnswer::meta);
    return fields;
}

}  // namespace quelto
