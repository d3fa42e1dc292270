#pragma once
// The answer of the password change; an answer without `meta` does not read. Its `data` is
// judged by nothing: a value of another form (a refusal's detail) leaves it unset.

#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVMeta.h"

namespace quelto {

class QVPassword {
public:
    std::shared_ptr<QVMeta> meta;
    std::optional<std::string> data;

    static const JsonFields<QVPassword>& jsonFields();
};

}  // namespace quelto
