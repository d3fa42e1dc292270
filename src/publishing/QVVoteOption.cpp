#include "publishing/QVVoteOption.h"

#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"

namespace quelto {

QVVoteOption::QVVoteOption() : media_files(std::make_shared<QVMediaFile>()) {}

const JsonFields<QVVoteOption>& QVVoteOption::jsonFields() {
    static const auto fields = JsonFields<QVVoteOption>()
                                   .optional("id", &QVVoteOption::id)
                                   .optional("count", &QVVoteOption::count)
                                   .optional("name", &QVVoteOption::name)
                                   .optional("media_files", &QVVoteOption::media_files);
    return fields;
}

}  // namespace quelto
