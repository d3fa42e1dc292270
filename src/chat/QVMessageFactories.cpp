// The messages the client makes: outgoing ones of every kind, forwards, separators and alerts.

#include "chat/QVMessage.h"

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "foundation/AppContext.h"
#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

std::string nowAsWireTime() { return IOS8601::toIOS8601String(AppContext::current().clock().now()); }

// The outgoing factories below build on this: the base supplies id, time, sender and state, this
// adds the chat type (0 single, 1 group) and the content type, and the caller adds what is sent.
std::shared_ptr<QVMessage> outMessage(std::int64_t to, std::int32_t messageType, std::int32_t contentType) {
    auto message = QVMessage::generateBaseOutMessage(to);
    message->type = messageType;
    message->content_type = contentType;
    return message;
}

// A message the client writes into a chat itself, already in its final state.
std::shared_ptr<QVMessage> localMessage(std::int32_t contentType, std::string text) {
    auto message = std::make_shared<QVMessage>();
    message->msg_id = NSUUID().UUIDString();
    // Nothing is to be sent, so the state is sent from the start; type, sender, receiver and
    // incoming stay unset.
    message->messageState = QVMessage::kStateSent;
    message->content_type = contentType;
    message->text = std::move(text);
    message->send_time = nowAsWireTime();
    return message;
}

// Null entries are dropped, so three entries with one null give two copies.
std::vector<std::shared_ptr<QVMediaFile>> copiesOfFiles(const QVMessage& existing) {
    std::vector<std::shared_ptr<QVMediaFile>> copies;
    copies.reserve(existing.media_files.size());
    for (const auto& media : existing.media_files) {
        if (media) {
            copies.push_back(std::make_shared<QVMediaFile>(*media));
        }
    }
    return copies;
}

// The forward gets an id, time and sender of its own; of the existing message just the files come
// along, not its text. A copied file that has its url makes QVMessageTask skip the upload.
std::shared_ptr<QVMessage> forwardOfFiles(const QVMessage& existing, std::int64_t to, std::int32_t messageType,
                                          std::int32_t contentType) {
    auto message = outMessage(to, messageType, contentType);
    message->media_files = copiesOfFiles(existing);
    return message;
}

}  // namespace

std::shared_ptr<QVMessage> QVMessage::generateBaseOutMessage(std::int64_t receiverID) {
    auto message = std::make_shared<QVMessage>();
    message->msg_id = NSUUID().UUIDString();
    message->send_time = nowAsWireTime();
    // A new user object is filled from the signed-in one, so the message does not hold the app's
    // own user record. GlobalData must have a user here, as it is dereferenced.
    message->sender = std::make_shared<QVUser>();
    message->sender->copyUser(*GlobalData::sharedInstance().user());
    message->receiver_id = receiverID;
    // Stands from the creation on, before a task has run; QVMessageTask clears it on success or
    // sets kStateFailed.
    message->messageState = kStateSending;
    message->incoming = false;
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutTextMessage(const std::string& text, std::int64_t to,
                                                             std::int32_t messageType) {
    auto message = outMessage(to, messageType, kTextContent);
    message->text = text;
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutAudioMessage(const std::string& path, std::int64_t to,
                                                              std::int32_t messageType) {
    // QVMessageTask picks its path by the content type and then looks for the file by media type,
    // so a voice message needs a file of type 2, which getAudio finds.
    auto message = outMessage(to, messageType, kVoiceContent);
    message->media_files = {QVMediaFile::generateAudioMediaFile(path)};
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutImageMessage(const std::shared_ptr<ALAsset>& asset, std::int64_t to,
                                                              std::int32_t messageType) {
    // For a file with an asset and no url, QVMessageTask first writes the picture to a cache file
    // and uploads that.
    auto message = outMessage(to, messageType, kPictureContent);
    message->media_files = {QVMediaFile::generateImageMediaFromAssetFile(asset)};
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutImageFromLocalFileMessage(const std::string& path,
                                                                           std::int64_t to,
                                                                           std::int32_t messageType) {
    auto message = outMessage(to, messageType, kPictureContent);
    message->media_files = {QVMediaFile::generateImageMediaFromLocalFile(path)};
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutAudioMessageFromForward(const QVMessage& existing,
                                                                         std::int64_t to,
                                                                         std::int32_t messageType) {
    return forwardOfFiles(existing, to, messageType, kVoiceContent);
}

std::shared_ptr<QVMessage> QVMessage::generateOutImageMessageFromForward(const QVMessage& existing,
                                                                         std::int64_t to,
                                                                         std::int32_t messageType) {
    return forwardOfFiles(existing, to, messageType, kPictureContent);
}

std::shared_ptr<QVMessage> QVMessage::generateImageMessageToForward(const QVMediaFile& picture) {
    auto message = std::make_shared<QVMessage>();
    // The content type is what makes generateOutMessageFromForwardMessage treat this as a picture;
    // the message made there gets the id, sender and receiver.
    message->content_type = kPictureContent;
    message->media_files = {std::make_shared<QVMediaFile>(picture)};
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutMessageFromForwardMessage(const QVMessage& existing,
                                                                           std::int64_t to,
                                                                           std::int32_t messageType) {
    // A missing content type becomes -1 and ends in the default; 0 would pass it off as text.
    // Callers must expect a null result.
    switch (existing.content_type.value_or(-1)) {
        case kTextContent:
            return generateOutTextMessage(existing.text.value_or(""), to, messageType);
        case kVoiceContent:
            return generateOutAudioMessageFromForward(existing, to, messageType);
        case kPictureContent:
            return generateOutImageMessageFromForward(existing, to, messageType);
        default:
            return nullptr;
    }
}

std::shared_ptr<QVMessage> QVMessage::generateOutGroupMessage(const QVGroup& group, std::int64_t to,
                                                              std::int32_t messageType) {
    auto message = outMessage(to, messageType, kSharedGroupContent);
    // This id is what QVMessageTask posts, together with the share type; the text below is not
    // posted but serves getGroup and getShareObjectType, which reads its obj_type 0 back.
    message->share_id = group.id;
    // The card goes to whoever is in the chat: the group's public face, never its members or
    // the sharer's own membership.
    message->text = jsonText(nlohmann::json{{"obj_type", 0}, {"obj", toJson(*group.cardCopy())}});
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateOutPublishMessage(const QVPublishAtom& post, std::int64_t to,
                                                                std::int32_t messageType) {
    auto message = outMessage(to, messageType, kSharedPostContent);
    message->share_id = post.id;
    // The post stands bare in the text, without the obj_type and obj wrapper of a group, because
    // getPublishAtom parses the whole text as the post.
    message->text = toJsonText(post);
    return message;
}

std::shared_ptr<QVMessage> QVMessage::generateTimeMessage(Date date) {
    // The separator's date goes into the text; send_time is the moment it was made, so sendDate
    // does not give `date`.
    return localMessage(kTimeContent, IOS8601::toIOS8601String(date));
}

std::shared_ptr<QVMessage> QVMessage::generateAlertMessage(const std::string& text) {
    return localMessage(kAlertContent, text);
}

}  // namespace quelto
