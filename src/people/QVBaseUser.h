#pragma once
// What every person has: id, name, avatar, social identity and role.

#include <cstdint>
#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVBaseUser {
public:
    std::int64_t id = 0;  // -1 marks the user cleared at logout
    std::optional<std::string> nickname;
    std::optional<std::string> icon_url;
    std::optional<std::string> third_party_icon_url;
    std::optional<std::string> openid;
    std::optional<std::int32_t> role;  // 1: an official account

    static const JsonFields<QVBaseUser>& jsonFields();
};

}  // namespace quelto
