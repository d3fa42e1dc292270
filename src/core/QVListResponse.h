#pragma once
// One page of a paged list answer: the total `count`, `meta`, `page` and the records.
// Sources that read one include core/JsonMapper.h, which completes the table below.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVMeta.h"
#include "core/QVPage.h"

namespace quelto {

template <class Item>
class QVListResponse {
public:
    std::optional<std::int64_t> count;
    std::shared_ptr<QVMeta> meta;
    std::shared_ptr<QVPage> page;
    std::vector<std::shared_ptr<Item>> data;

    static const JsonFields<QVListResponse>& jsonFields();
};

template <class Item>
const JsonFields<QVListResponse<Item>>& QVListResponse<Item>::jsonFields() {
    static const auto fields = JsonFields<QVListResponse>()
                                   .optional("count", &QVListResponse::count)
                                   .optional("meta", &QVListResponse::meta)
                                   .optional("page", &QVListResponse::page)
                                   .optional("data", &QVListResponse::data);
    return fields;
}

}  // namespace quelto
