#pragma once
// The `data` of a WeChat or QQ login or sign-up answer.

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "account/QVToken.h"
#include "core/JsonFields.h"
#include "core/QVDataResponse.h"
#include "people/QVUser.h"

namespace quelto {

class QVThirdData {
public:
    std::shared_ptr<QVToken> token;
    std::shared_ptr<QVUser> user;
    std::shared_ptr<nlohmann::json> login_time;  // any JSON value; kept, never read

    static const JsonFields<QVThirdData>& jsonFields();
};

// The answer of "/account/thirdparty/login/" and "/account/thirdparty/register/".
using QVThirdTokenResponse = QVDataResponse<std::shared_ptr<QVThirdData>>;

}  // namespace quelto
