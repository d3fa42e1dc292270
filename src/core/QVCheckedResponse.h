#pragma once
// An answer envelope (QVDataResponse, QVListResponse, QVTextResponse) that must carry some of
// its keys: without `meta` (or `data`, when required) the whole answer fails to read, as any
// missing required key does. Sources that read one include core/JsonMapper.h.

#include <string>

#include "core/JsonFields.h"

namespace quelto {

enum class RequiredKeys { Meta, Data, MetaAndData };

template <class Envelope, RequiredKeys Required>
class QVCheckedResponse : public Envelope {
public:
    static const JsonFields<QVCheckedResponse>& jsonFields();
};

template <class Envelope, RequiredKeys Required>
const JsonFields<QVCheckedResponse<Envelope, Required>>&
QVCheckedResponse<Envelope, Required>::jsonFields() {
    static const auto fields = [] {
        JsonFields<QVCheckedResponse> table;
        table.inherit(Envelope::jsonFields());
        if (Required != RequiredKeys::Data) {
            table.requiring("meta");
        }
        if (Required != RequiredKeys::Meta) {
            table.requiring("data");
        }
        return table;
    }();
    return fields;
}

}  // namespace quelto
