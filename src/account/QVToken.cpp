#include "account/QVToken.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVToken>& QVToken::jsonFields() {
    static const auto fields = JsonFields<QVToken>()
                                   .inherit(QVThirdToken::jsonFields())
                                   .local("token_refresh_time", &QVToken::token_refresh_time);
    return fields;
}

}  // namespace quelto
