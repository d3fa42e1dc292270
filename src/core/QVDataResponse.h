#pragma once
// An answer of the envelope `meta` plus `data`, for every kind of data: one model
// (std::shared_ptr<Model>) or a list of models. One-line answers are QVTextResponse.
// Sources that read one include core/JsonMapper.h, which completes the table below.

#include <memory>

#include "core/JsonFields.h"
#include "core/QVMeta.h"

namespace quelto {

template <class Data>
class QVDataResponse {
public:
    std::shared_ptr<QVMeta> meta;
    Data data{};

    static const JsonFields<QVDataResponse>& jsonFields();
};

template <class Data>
const JsonFields<QVDataResponse<Data>>& QVDataResponse<Data>::jsonFields() {
    static const auto fields = JsonFields<QVDataResponse>()
                                   .optional("meta", &QVDataResponse::meta)
                                   .optional("data", &QVDataResponse::data);
    return fields;
}

}  // namespace quelto
