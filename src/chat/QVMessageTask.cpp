/*
 * Sends one chat message and records how it went. `main` takes a copy on the chat queue, chooses
 * by content type, uploads a picture or voice clip that has no stored address yet, and posts the
 * JSON body. The network steps work on the copy `sending_`; `message_` is the chat's own object,
 * changed only on the chat queue through changeMessageFile and storeOutcome. Success and failure
 * both go through storeOutcome, which also tells that the send has ended. The callbacks hold the
 * task, so it lives until they have run.
 */
#include "chat/QVMessageTask.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "media/QVMediaFileUpload.h"

namespace quelto {

namespace {

constexpr const char* kMessageSendWork = "message send";
constexpr const char* kMessageVoiceMediaType = "audio/amr";

// A copy of the message with copies of its files: what the task reads and the upload writes
// is never what the chat queue changes.
std::shared_ptr<QVMessage> sendingCopyOf(const QVMessage& message) {
    auto copy = std::make_shared<QVMessage>(message);
    // Copying the message copies just the pointers to its files; without this loop the addresses
    // written after the upload would land in the chat's own file objects.
    for (auto& file : copy->media_files) {
        if (file) {
            file = std::make_shared<QVMediaFile>(*file);
        }
    }
    return copy;
}

// What every message's body holds: the chat type and content type as decimal texts, the
// receiver as a number.
nlohmann::json messageBodyOf(const QVMessage& message) {
    // A voice message to group 42 gives type "1", content_type "3" and receiver_id 42. Sender and
    // send time are not part of the body.
    return {{"msg_id", message.msg_id.value_or("")},
            {"type", std::to_string(message.type.value_or(0))},
            {"content_type", std::to_string(message.content_type.value_or(0))},
            {"receiver_id", message.receiver_id.value_or(0)}};
}

nlohmann::json textMessageBody(const QVMessage& message) {
    nlohmann::json body = messageBodyOf(message);
    body["text"] = message.text.value_or("");
    return body;
}

nlohmann::json shareMessageBody(const QVMessage& message) {
    nlohmann::json body = messageBodyOf(message);
    body["share_id"] = message.share_id.value_or(0);
    if (message.content_type == QVMessage::kSharedGroupContent) {
        body["obj_type"] = std::to_string(message.getShareObjectType());
    }
    return body;
}

nlohmann::json fileMessageBody(const QVMessage& message, const QVMediaFile& file) {
    nlohmann::json body = messageBodyOf(message);
    body["media_files"] = nlohmann::json::array({QVMessage::sentMediaObject(file)});
    return body;
}

}  // namespace

QVMessageTask::QVMessageTask(std::shared_ptr<QVMessage> message, std::shared_ptr<QVConversation> conversation)
    : message_(std::move(message)), conversation_(std::move(conversation)) {}

// A task can go without having stored an outcome, as when `main` returns early; telling the end
// here covers that, and does nothing if it was told before.
QVMessageTask::~QVMessageTask() { tellEnded(); }

std::shared_ptr<QVMessageTask> QVMessageTask::initWithMessage(std::shared_ptr<QVMessage> message,
                                                              std::shared_ptr<QVConversation> conversation) {
    return std::shared_ptr<QVMessageTask>(new QVMessageTask(std::move(message), std::move(conversation)));
}

void QVMessageTask::replaceAtomWithResponse(QVMessage& message, const QVMessage* answer) {
    // An absent state means sent, and it is cleared even when the answer holds no message.
    message.messageState.reset();
    if (!answer) {
        return;
    }
    if (answer->send_time) {
        message.send_time = answer->send_time;
    }
    for (const auto& file : message.media_files) {
        if (!file || !file->url) {
            continue;
        }
        for (const auto& stored : answer->media_files) {
            // The address pairs the files: one sent with url U and no id takes id 7 from the
            // answer's file at U. The first match ends the search, with or without an id.
            if (stored && stored->url == file->url) {
                if (stored->id) {
                    file->id = stored->id;
                }
                break;
            }
        }
    }
}

void QVMessageTask::main() {
    if (!message_ || !conversation_ || !session_.isCurrent(kMessageSendWork)) {
        return;
    }
    // Taken on the chat queue because the message changes there; later changes do not reach what
    // is sent.
    sending_ = QVChatsManager::sharedInstance().onChatQueue([&] { return sendingCopyOf(*message_); });
    if (!sending_) {
        return;
    }
    if (!QVUtils::checkNetWorkEnable(false)) {
        fail();
        return;
    }
    switch (sending_->content_type.value_or(-1)) {
        case QVMessage::kTextContent:
            sendMessageToServer(textMessageBody(*sending_));
            return;
        case QVMessage::kPictureContent:
            cacheImageBeforeUpload();
            return;
        case QVMessage::kVoiceContent:
            sendAudioMessage();
            return;
        case QVMessage::kSharedPostContent:
            sendMessageToServer(shareMessageBody(*sending_));
            return;
        case QVMessage::kSharedGroupContent:
            // Only a group can be shared; anything else stays unsent.
            if (sending_->getShareObjectType() == 0) {
                sendMessageToServer(shareMessageBody(*sending_));
                return;
            }
            break;
        default:
            break;
    }
    debugLog("message of content type ", sending_->content_type.value_or(-1), " is not sent");
}

void QVMessageTask::cacheImageBeforeUpload() {
    const std::shared_ptr<QVMediaFile> picture = sending_->getImage();
    if (!picture) {
        fail();
        return;
    }
    // An address means the file is on the server already, as in a forward, so the upload is
    // skipped.
    if (picture->url) {
        sendImageMessageToServer();
        return;
    }
    if (picture->asset) {
        const std::optional<std::string> path = QVFileCache::sharedInstance().cacheImageFromAssets(picture->asset);
        const std::optional<std::uint64_t> size = QVMediaFileUpload::sendableFileSize(path);
        if (!size) {
            debugLog("the album picture of a message could not be cached");
            fail();
            return;
        }
        picture->localURL = path;
        picture->size = size;
        // The chat's own file gets the same path and size before the upload, so it keeps them if
        // the upload fails.
        changeMessageFile(true, [path, size](QVMediaFile& file) {
            file.localURL = path;
            file.size = size;
        });
    }
    uploadFileToServer(picture, true);
}

void QVMessageTask::sendAudioMessage() {
    const std::shared_ptr<QVMediaFile> voice = sending_->getAudio();
    if (!voice) {
        fail();
    } else if (voice->url) {
        sendAudioCommentCommandToServer();
    } else {
        uploadFileToServer(voice, false);
    }
}

void QVMessageTask::uploadFileToServer(const std::shared_ptr<QVMediaFile>& file, bool picture) {
    const std::string mediaType =
        picture ? QVUtils::getFileMIME(file->localURL.value_or("")) : std::string(kMessageVoiceMediaType);
    // `file` belongs to the sending copy, so what the upload writes into it has to be carried over
    // to the chat's message afterwards, in `uploaded`.
    QVMediaFileUpload::upload(file, mediaType, [self = shared_from_this(), file, picture](bool stored) {
        self->session_.settle(kMessageSendWork, stored, [&] { self->uploaded(file, picture); }, [&] { self->fail(); });
    });
}

// Main thread: the upload left the granted address in uploadURL and the stored one in url.
void QVMessageTask::uploaded(const std::shared_ptr<QVMediaFile>& file, bool picture) {
    const std::optional<std::string> address = file->url;
    if (!picture) {
        // A voice clip keeps its signed upload address; it is never sent.
        changeMessageFile(false, [address, uploadURL = file->uploadURL](QVMediaFile& stored) {
            stored.url = address;
            stored.uploadURL = uploadURL;
        });
        sendAudioCommentCommandToServer();
        return;
    }
    // For a picture the stored address replaces the granted one and doubles as the thumbnail's,
    // which the body sends too.
    file->uploadURL = address;
    file->thumbnail_url = address;
    changeMessageFile(true, [address](QVMediaFile& stored) {
        stored.uploadURL = address;
        stored.url = address;
        stored.thumbnail_url = address;
    });
    // Seeding the image cache decodes the picture: not on the main thread.
    DispatchQueue::global().async([self = shared_from_this(), file] {
        if (!self->session_.isCurrent(kMessageSendWork)) {
            return;
        }
        QVFileCache::sharedInstance().cacheImageToWebImageDiskCache(*file);
        self->sendImageMessageToServer();
    });
}

void QVMessageTask::sendImageMessageToServer() {
    if (!QVUtils::checkNetWorkEnable(false)) {
        fail();
        return;
    }
    // Not null: cacheImageBeforeUpload found the picture in this same copy before coming here.
    sendMessageToServer(fileMessageBody(*sending_, *sending_->getImage()));
}

void QVMessageTask::sendAudioCommentCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(false)) {
        fail();
        return;
    }
    sendMessageToServer(fileMessageBody(*sending_, *sending_->getAudio()));
}

void QVMessageTask::sendMessageToServer(nlohmann::json body) {
    // The network was checked on the way here, in `main` or just before a file's message is
    // posted, hence NetworkCheck::None.
    RestCall<QVMessageResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/message/"),
                    .parameters = std::move(body),
                    .networkCheck = NetworkCheck::None,
                    .completesOnCallbackQueue = true,
                    .maximumAnswerBytes = kMaxAnswerBytes},
        .completion =
            [self = shared_from_this()](const RestCall<QVMessageResponse>::Result& result) {
                // Success without a readable response counts as a failure.
                self->session_.settle(kMessageSendWork, result.success && result.response,
                                      [&] { self->succeeded(result.response->data); }, [&] { self->fail(); });
            },
    }.send();
}

// Callback queue.
void QVMessageTask::succeeded(const std::shared_ptr<QVMessage>& answer) {
    const bool stored = storeOutcome([&answer](QVMessage& message) { replaceAtomWithResponse(message, answer.get()); });
    // False means the session is no longer current; then nothing was changed and no handler is
    // called. Otherwise the end has been told before this handler runs.
    if (stored && messageSucceedHandle_) {
        messageSucceedHandle_(message_, conversation_);
    }
}

void QVMessageTask::fail() {
    if (!storeOutcome([](QVMessage& message) { message.messageState = QVMessage::kStateFailed; })) {
        return;
    }
    // The failure handler runs on the main queue, and the session is checked again there because
    // it may have ended meanwhile.
    DispatchQueue::main().async([self = shared_from_this()] {
        if (self->session_.isCurrent(kMessageSendWork) && self->messageFailedHandle_) {
            self->messageFailedHandle_(self->message_, self->conversation_);
        }
    });
}

void QVMessageTask::changeMessageFile(bool picture, std::function<void(QVMediaFile&)> change) const {
    // The lambda runs to its end before this returns, so the captured references stay valid. The
    // file is found anew by its kind; if the chat's message has none, nothing happens.
    QVChatsManager::sharedInstance().onChatQueue([&] {
        const std::shared_ptr<QVMediaFile> file = picture ? message_->getImage() : message_->getAudio();
        if (file) {
            change(*file);
        }
    });
}

bool QVMessageTask::storeOutcome(const std::function<void(QVMessage&)>& change) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    return chats.onChatQueue([&] {
        // Checked on the chat queue itself, right before the write, rather than earlier on the
        // calling thread.
        if (!session_.isCurrent(kMessageSendWork)) {
            return false;
        }
        change(*message_);
        chats.updateMessage(*message_, conversation_);
        // Told after the change is stored, so a send started by it finds this one settled.
        tellEnded();
        return true;
    });
}

void QVMessageTask::tellEnded() {
    // The handle is emptied before the call, so a second tellEnded, as from the destructor, finds
    // nothing to call.
    if (const std::function<void()> ended = std::exchange(messageEndedHandle_, nullptr)) {
        ended();
    }
}

}  // namespace quelto
