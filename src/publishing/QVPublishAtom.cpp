#include "publishing/QVPublishAtom.h"

#include "core/JsonMapper.h"
#include "foundation/NSUUID.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVVoteOption.h"

namespace quelto {

namespace {

constexpr std::int32_t kPictureType = 0;
constexpr std::int32_t kVoiceType = 2;

const std::vector<std::shared_ptr<QVMediaFile>>& mediaOf(const QVPublishAtom& atom) {
    static const std::vector<std::shared_ptr<QVMediaFile>> none;
    return atom.media_files ? *atom.media_files : none;
}

}  // namespace

QVPublishAtom::QVPublishAtom() : uuid(NSUUID().UUIDString()), author(std::make_shared<QVUser>()) {}

std::vector<std::shared_ptr<QVMediaFile>> QVPublishAtom::getMultiImagesAtom() const {
    std::vector<std::shared_ptr<QVMediaFile>> pictures;
    for (const auto& media : mediaOf(*this)) {
        if (media && media->typeNumber() == kPictureType) {
            pictures.push_back(media);
        }
    }
    return pictures;
}

std::shared_ptr<QVMediaFile> QVPublishAtom::getSingleAudioAtom() const {
    std::shared_ptr<QVMediaFile> audio;
    for (const auto& media : mediaOf(*this)) {
        if (media && media->typeNumber() == kVoiceType) {
            audio = media;
        }
    }
    return audio;
}

const JsonFields<QVPublishAtom>& QVPublishAtom::jsonFields() {
    static const auto fields = JsonFields<QVPublishAtom>()
                                   .required("id", &QVPublishAtom::id)
                                   .optional("uuid", &QVPublishAtom::uuid)
                                   .optional("share_uuid", &QVPublishAtom::share_uuid)
                                   .optional("author", &QVPublishAtom::author)
                                   .optional("type", &QVPublishAtom::type)
                                   .optional("title", &QVPublishAtom::title)
                                   .optional("text_content", &QVPublishAtom::text_content)
                                   .optional("has_me", &QVPublishAtom::has_me)
                                   .optional("comment_count", &QVPublishAtom::comment_count)
                                   .optional("like_count", &QVPublishAtom::like_count)
                                   .optional("create_time", &QVPublishAtom::create_time)
                                   .optional("update_time", &QVPublishAtom::update_time)
                                   .optional("address", &QVPublishAtom::address)
                                   .optional("deadline", &QVPublishAtom::deadline)
                                   .optional("start_time", &QVPublishAtom::start_time)
                                   .optional("end_time", &QVPublishAtom::end_time)
                                   .optional("email", &QVPublishAtom::email)
                                   .optional("organization", &QVPublishAtom::organization)
                                   .optional("phone_no", &QVPublishAtom::phone_no)
                                   .optional("joined", &QVPublishAtom::joined)
                                   .optional("users_joined", &QVPublishAtom::users_joined)
                                   .optional("joined_count", &QVPublishAtom::joined_count)
                                   .optional("max_count", &QVPublishAtom::max_count)
                                   .optional("status", &QVPublishAtom::status)
                                   .optional("allow_invite", &QVPublishAtom::allow_invite)
                                   .optional("recommend_friend", &QVPublishAtom::recommend_friend)
                                   .optional("check_applicant", &QVPublishAtom::check_applicant)
                                   .optional("apply_status", &QVPublishAtom::apply_status)
                                   .optional("activity_type", &QVPublishAtom::activity_type)
                                   .optional("parent", &QVPublishAtom::parent)
                                   .optional("allow_joiner", &QVPublishAtom::allow_joiner)
                                   .optional("to_top", &QVPublishAtom::to_top)
                                   .optional("loc_longitude", &QVPublishAtom::loc_longitude)
                                   .optional("loc_latitude", &QVPublishAtom::loc_latitude)
                                   .optional("friends_joined_count", &QVPublishAtom::friends_joined_count)
                                   .optional("friends_joined", &QVPublishAtom::friends_joined)
                                   .optional("for_groups", &QVPublishAtom::for_groups)
                                   .optional("media_files", &QVPublishAtom::media_files)
                                   .local("sendOriginFile", &QVPublishAtom::sendOriginFile)
                                   .optional("voted", &QVPublishAtom::voted)
                                   .optional("vote_type", &QVPublishAtom::vote_type)
                                   .optional("options", &QVPublishAtom::options)
                                   .local("publishState", &QVPublishAtom::publishState);
    return fields;
}

}  // namespace quelto
