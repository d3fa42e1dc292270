#pragma once
// The service's status of an answer: 200-299 is success, 401 an expired or invalid token.

#include <cstdint>

#include "core/JsonFields.h"

namespace quelto {

class QVMeta {
public:
    std::int32_t code = 0;

    static const JsonFields<QVMeta>& jsonFields();
};

}  // namespace quelto
