#pragma once
// The server's explanation of a failure (shown nowhere).

#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVError {
public:
    std::optional<std::string> detail;

    static const JsonFields<QVError>& jsonFields();
};

}  // namespace quelto
