#pragma once
// A group push event: news of a join application.

#include <memory>

#include "core/JsonFields.h"

namespace quelto {

class QVGroupApplication;

class QVGroupApplicationResponse {
public:
    std::shared_ptr<QVGroupApplication> request;

    static const JsonFields<QVGroupApplicationResponse>& jsonFields();
};

}  // namespace quelto
