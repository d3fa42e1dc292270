#include "comments/QVComment.h"

#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

constexpr std::int32_t kCommentVoiceType = 2;

}  // namespace

std::optional<std::string> QVComment::getAtomAuthorName() const {
    return author ? author->getAliasOrNickname() : std::nullopt;
}

std::shared_ptr<QVMediaFile> QVComment::getSingleAudioAtom() const {
    std::shared_ptr<QVMediaFile> voice;
    if (!media_files) {
        return voice;
    }
    for (const auto& media : *media_files) {
        if (media && media->typeNumber() == kCommentVoiceType) {
            voice = media;
        }
    }
    return voice;
}

const JsonFields<QVComment>& QVComment::jsonFields() {
    static const auto fields = JsonFields<QVComment>()
                                   .required("id", &QVComment::id)
                                   .optional("author", &QVComment::author)
                                   .optional("parent", &QVComment::parent)
                                   .optional("object_id", &QVComment::object_id)
                                   .optional("object_type", &QVComment::object_type)
                                   .optional("create_time", &QVComment::create_time)
                                   .optional("text", &QVComment::text)
                                   .optional("media_files", &QVComment::media_files)
                                   .local("localID", &QVComment::localID)
                                   .local("commentState", &QVComment::commentState);
    return fields;
}

}  // namespace quelto
