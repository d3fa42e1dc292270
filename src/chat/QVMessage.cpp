/*
 * Reads and tidies one chat message. Files are picked out of media_files by their type number, and
 * shared posts and groups are parsed from the text anew at each call, so the getters follow
 * whatever the fields hold at that moment. The author's name goes through the chats manager to the
 * conversation and from there to the contacts. The rest renews local file paths and album
 * pictures, strips device-only fields, and fixes which fields are stored and which ones a sent
 * file carries.
 */
#include "chat/QVMessage.h"

#include <array>
#include <string_view>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/ALAssetsHelper.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/QVFileCache.h"
#include "foundation/NSCalendar.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "groups/QVShareObject.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// These are file types, not content types: a picture message has content type 1 but its file has
// type 0, and a voice message has 3 and 2.
constexpr std::int32_t kPictureMedia = 0;
constexpr std::int32_t kVoiceMedia = 2;

// The keys a sent media file carries, by its kind.
constexpr std::array<std::string_view, 8> kSentPictureKeys = {
    "id", "type", "image_height", "image_width", "size", "url", "thumbnail_url", "duration"};
constexpr std::array<std::string_view, 5> kSentVoiceKeys = {"id", "type", "size", "duration", "url"};

// Null entries are skipped and the list's order decides, so of two pictures the first is the
// message's picture.
std::shared_ptr<QVMediaFile> firstMediaOfType(const QVMessage& message, std::int32_t mediaType) {
    for (const auto& media : message.media_files) {
        if (media && media->typeNumber() == mediaType) {
            return media;
        }
    }
    return nullptr;
}

std::shared_ptr<QVShareObject> shareObjectOf(const QVMessage& message) {
    return message.text ? fromJsonText<QVShareObject>(*message.text) : nullptr;
}

// The member's name in the cached group, or the friend's name for a single chat; none when
// neither is known.
std::optional<std::string> peerDisplayName(const QVConversation& conversation, std::int64_t senderID) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    if (conversation.type == QVConversation::kGroupChat) {
        const auto group = people.getChatGroupByID(conversation.toUserOrGroup.value_or(0));
        const auto member = group ? people.getMemberByUserID(senderID, *group) : nullptr;
        return member ? member->getMemberDisplayName() : std::nullopt;
    }
    // A conversation without a type counts as a single chat; the group branch above needs the type
    // set.
    if (conversation.type.value_or(QVConversation::kSingleChat) == QVConversation::kSingleChat) {
        const auto record = QVChatsManager::sharedInstance().getConversationTargetFriend(conversation);
        return record ? record->getFriendDisplayName() : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<QVMediaFile> QVMessage::getImage() const { return firstMediaOfType(*this, kPictureMedia); }

std::shared_ptr<QVMediaFile> QVMessage::getAudio() const { return firstMediaOfType(*this, kVoiceMedia); }

std::shared_ptr<QVPublishAtom> QVMessage::getPublishAtom() const {
    return text ? fromJsonText<QVPublishAtom>(*text) : nullptr;
}

std::shared_ptr<QVGroup> QVMessage::getGroup() const {
    const auto share = shareObjectOf(*this);
    return share ? share->obj : nullptr;
}

// A readable share object without obj_type gives 0, which QVMessageTask takes as a group; a
// missing text gives kUnreadableShareType, so the two cases stay apart.
std::int32_t QVMessage::getShareObjectType() const {
    const auto share = shareObjectOf(*this);
    return share ? share->obj_type.value_or(0) : kUnreadableShareType;
}

std::optional<std::string> QVMessage::getMsgAuthorDisplayName() const {
    const auto conversation = QVChatsManager::sharedInstance().getConversationByMsg(*this);
    const std::int64_t senderID = sender ? sender->id : 0;
    if (conversation) {
        if (std::optional<std::string> name = peerDisplayName(*conversation, senderID)) {
            return name;
        }
    }
    // Reached without a conversation as well as when the contacts know no name for the sender.
    return sender ? sender->nickname : std::nullopt;
}

void QVMessage::retrieveNewImageLocalURL() {
    if (const auto picture = getImage(); picture && picture->localURL) {
        picture->localURL = QVFileCache::sharedInstance().generateNewCameraCacheFilePath(*picture->localURL);
    }
}

void QVMessage::retrieveNewAudioLocalURL() {
    if (const auto voice = getAudio(); voice && voice->localURL) {
        voice->localURL = AudioManager::generateNewAudioFilePath(*voice->localURL);
    }
}

void QVMessage::retrieveAssetFromAssetURL() {
    for (const auto& media : media_files) {
        // Unlike getImage, this covers every picture of the message, provided the file kept its
        // assetURL.
        if (media && media->typeNumber() == kPictureMedia && media->assetURL) {
            media->asset = ALAssetsHelper::retrieveAssetFromAssetURL(*media->assetURL);
        }
    }
}

void QVMessage::dropLocalOnlyFields() {
    messageState.reset();
    cellHeight.reset();
    for (const auto& media : media_files) {
        if (!media) {
            continue;
        }
        // The file objects are cleared in place, so whoever shares them loses these fields too.
        media->localURL.reset();
        media->uploadURL.reset();
        media->asset.reset();
        media->assetURL.reset();
        media->localCacheSelected.reset();
        media->progress.reset();
    }
}

nlohmann::json QVMessage::sentMediaObject(const QVMediaFile& media) {
    // A type other than 2 gets the picture keys. The lists decide what leaves the device: localURL
    // and uploadURL are in neither, and a key added there is sent from then on.
    return media.typeNumber() == kVoiceMedia ? media.toJsonWithKeys(kSentVoiceKeys) : media.toJsonWithKeys(kSentPictureKeys);
}

bool QVMessage::needsTimeSeparator(Date earlier, Date later) {
    const NSDateComponents before = NSCalendar::components(earlier);
    const NSDateComponents after = NSCalendar::components(later);
    // A change of hour counts however short: 10:59 to 11:00 gives a separator, though 10:05 to
    // 10:06 does not. Seconds are not looked at, so 10:05:59 to 10:07:00 is two minutes on.
    return after.year > before.year || after.month > before.month || after.day > before.day ||
           after.hour > before.hour || after.minute - before.minute >= 2;
}

std::optional<Date> QVMessage::sendDate() const { return IOS8601::dateFromISO8601(send_time); }

const JsonFields<QVMessage>& QVMessage::jsonFields() {
    // cellHeight has no entry and so stays in memory. messageState is marked local, being the
    // device's own.
    static const auto fields = JsonFields<QVMessage>()
                                   .optional("msg_id", &QVMessage::msg_id)
                                   .optional("text", &QVMessage::text)
                                   .optional("send_time", &QVMessage::send_time)
                                   .optional("share_id", &QVMessage::share_id)
                                   .optional("receiver_id", &QVMessage::receiver_id)
                                   .optional("sender", &QVMessage::sender)
                                   .optional("type", &QVMessage::type)
                                   .optional("content_type", &QVMessage::content_type)
                                   .local("messageState", &QVMessage::messageState)
                                   .optional("incoming", &QVMessage::incoming)
                                   .optional("unRead", &QVMessage::unRead)
                                   .optional("media_files", &QVMessage::media_files);
    return fields;
}

}  // namespace quelto
