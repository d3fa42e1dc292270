/*
 * Creates comments written on this device and maps comments to and from JSON. A local comment
 * starts complete, with a temporary id, author, time and sending state, so a list can show it
 * before the server has answered; the voice variant is built on the text one.
 */
#include "comments/QVComment.h"

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "foundation/AppContext.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

constexpr std::int32_t kCommentVoiceType = 2;

std::string commentTimeNow() { return IOS8601::toIOS8601String(AppContext::current().clock().now()); }

}  // namespace

std::shared_ptr<QVComment> QVComment::generateTextComment(std::optional<std::string> text) {
    auto comment = std::make_shared<QVComment>();
    // Unique even within one second, so two comments sent in a row never take each other's row.
    comment->id = GlobalData::sharedInstance().generateRadomNumber();
    // The temporary number is held twice: as the id by which lists match their rows, and as
    // localID.
    comment->localID = comment->id;
    comment->author = std::make_shared<QVUser>();
    comment->author->copyUser(*GlobalData::sharedInstance().user());
    comment->text = std::move(text);
    comment->create_time = commentTimeNow();
    comment->commentState.set(kStateSending);
    return comment;
}

std::shared_ptr<QVComment> QVComment::generateAudioComment(const std::string& path) {
    // The text stays absent because the comment rows show text in preference to voice.
    std::shared_ptr<QVComment> comment = generateTextComment(std::nullopt);
    comment->media_files = std::vector<std::shared_ptr<QVMediaFile>>{QVMediaFile::generateAudioMediaFile(path)};
    comment->create_time = commentTimeNow();
    return comment;
}

std::optional<std::string> QVComment::getAtomAuthorName() const {
    // A comment without an author has no name; callers supply their own fallback.
    return author ? author->getAliasOrNickname() : std::nullopt;
}

std::shared_ptr<QVMediaFile> QVComment::getSingleAudioAtom() const {
    std::shared_ptr<QVMediaFile> voice;
    if (!media_files) {
        return voice;
    }
    // The loop runs on after a match, so the last voice file wins; null entries are skipped.
    for (const auto& media : *media_files) {
        if (media && media->typeNumber() == kCommentVoiceType) {
            voice = media;
        }
    }
    return voice;
}

const JsonFields<QVComment>& QVComment::jsonFields() {
    // Built once at the first call and shared by all later ones. The id is the one required field.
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
