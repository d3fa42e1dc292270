/*
 * Builds and copies a vote option and maps its fields for JSON; the tick is missing from that map,
 * so it never travels with the rest.
 */
#include "publishing/QVVoteOption.h"

#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"

namespace quelto {

QVVoteOption::QVVoteOption() : media_files(std::make_shared<QVMediaFile>()) {}

std::shared_ptr<QVVoteOption> QVVoteOption::deepCopy() const {
    auto copy = std::make_shared<QVVoteOption>();
    copy->id = id;
    copy->count = count;
    copy->name = name;
    // Sharing the pointer would let an edit of the copy's picture reach the source. A null stays
    // null, replacing the empty file the constructor made.
    copy->media_files = media_files ? std::make_shared<QVMediaFile>(*media_files) : nullptr;
    copy->choosed.set(choosed.get());
    return copy;
}

const JsonFields<QVVoteOption>& QVVoteOption::jsonFields() {
    static const auto fields = JsonFields<QVVoteOption>()
                                   .optional("id", &QVVoteOption::id)
                                   .optional("count", &QVVoteOption::count)
                                   .optional("name", &QVVoteOption::name)
                                   .optional("media_files", &QVVoteOption::media_files);
    return fields;
}

}  // namespace quelto
