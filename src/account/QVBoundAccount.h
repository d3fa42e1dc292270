#pragma once
// A WeChat or QQ account bound to the user.

#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVBoundAccount {
public:
    std::optional<std::string> type;  // "0" WeChat, "1" QQ

    bool operator==(const QVBoundAccount&) const = default;

    static const JsonFields<QVBoundAccount>& jsonFields();
};

}  // namespace quelto
