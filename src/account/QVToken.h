#pragma once
// The signed-in user's OAuth2 token. Login and refresh answers are a bare token without an
// envelope; a login answer that carries `meta` is a failure.

#include <memory>
#include <optional>
#include <string>

#include "account/QVThirdToken.h"
#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVToken : public QVThirdToken {
public:
    // When the client received the token, UTC "yyyy-MM-dd'T'HH:mm:ss'Z'". The server never
    // sends it, so it is kept in the stored token only.
    std::optional<std::string> token_refresh_time;

    static const JsonFields<QVToken>& jsonFields();
};

// A token answer of the login and the refresh: a bare token, with `meta` only in a refusal.
class QVTokenAnswer : public QVToken {
public:
    std::shared_ptr<QVMeta> meta;

    // A token to keep: no refusal, and the two parts the Authorization header is made of.
    bool isUsableToken() const;

    static const JsonFields<QVTokenAnswer>& jsonFields();
};

// The answer of phone login (its `meta` only on failure) and of phone registration.
using QVTokenResponse = QVDataResponse<std::shared_ptr<QVToken>>;

}  // namespace quelto
