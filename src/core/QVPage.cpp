/*
 * Builds the page's field table once, on first use; callers must expect `next` to be empty,
 * `total_page` not.
 */
#include "core/QVPage.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVPage>& QVPage::jsonFields() {
    static const auto fields = JsonFields<QVPage>()
                                   .required("total_page", &QVPage::total_page)
                                   .optional("next", &QVPage::next);
    return fields;
}

}  // namespace quelto
