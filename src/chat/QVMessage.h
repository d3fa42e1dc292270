#pragma once
// One chat message: text, picture, voice, a shared post or group, an alert line, or a time
// separator that lives only in memory. The same object is what the server sends and receives,
// what a conversation's table stores and what the chat rows show. The send state is the
// device's own: stored with the message, never taken from the server or a peer.
//
// The model holds no lock. A message in a conversation's window changes only on the chat
// queue (QVChatsManager.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "foundation/Clock.h"

namespace quelto {

class ALAsset;
class QVGroup;
class QVMediaFile;
class QVPublishAtom;
class QVUser;

class QVMessage {
public:
    static constexpr std::int32_t kTextContent = 0;
    static constexpr std::int32_t kPictureContent = 1;
    static constexpr std::int32_t kVideoContent = 2;
    static constexpr std::int32_t kVoiceContent = 3;
    static constexpr std::int32_t kAlertContent = 4;  // also the carrier of a push event
    static constexpr std::int32_t kSharedPostContent = 5;
    static constexpr std::int32_t kSharedGroupContent = 6;
    static constexpr std::int32_t kTimeContent = 99;  // a separator, never stored

    static constexpr std::int32_t kStateSent = 0;
    static constexpr std::int32_t kStateSending = 1;
    static constexpr std::int32_t kStateFailed = 2;

    // What getShareObjectType gives for a text that is no share object.
    static constexpr std::int32_t kUnreadableShareType = 9000;

    std::optional<std::string> msg_id;  // made by the client for its own messages
    std::optional<std::string> text;
    std::optional<std::string> send_time;  // wire time
    std::optional<std::int64_t> share_id;  // the shared post or group
    std::optional<std::int64_t> receiver_id;  // the peer user or the group
    std::shared_ptr<QVUser> sender;
    std::optional<std::int32_t> type;  // 0 single chat, 1 group chat
    std::optional<std::int32_t> content_type;
    std::optional<std::int32_t> messageState;  // absent or 0 sent, 1 sending, 2 failed
    std::optional<bool> incoming;
    std::optional<bool> unRead;
    std::vector<std::shared_ptr<QVMediaFile>> media_files;
    std::optional<double> cellHeight;  // never stored

    // Outgoing messages: a new id, now as the send time, a copy of the signed-in user as the
    // sender, the receiver, sending, not incoming; the factories add the content.
    static std::shared_ptr<QVMessage> generateBaseOutMessage(std::int64_t receiverID);
    static std::shared_ptr<QVMessage> generateOutTextMessage(const std::string& text, std::int64_t to,
                                                             std::int32_t messageType);
    static std::shared_ptr<QVMessage> generateOutAudioMessage(const std::string& path, std::int64_t to,
                                                              std::int32_t messageType);
    static std::shared_ptr<QVMessage> generateOutImageMessage(const std::shared_ptr<ALAsset>& asset,
                                                              std::int64_t to, std::int32_t messageType);
    static std::shared_ptr<QVMessage> generateOutImageFromLocalFileMessage(const std::string& path,
                                                                           std::int64_t to,
                                                                           std::int32_t messageType);
    // A forward carries copies of the existing message's files (their server addresses and ids
    // included, so nothing is uploaded again), never the files themselves: two sends must not
    // write into one file object.
    static std::shared_ptr<QVMessage> generateOutAudioMessageFromForward(const QVMessage& existing,
                                                                         std::int64_t to,
                                                                         std::int32_t messageType);
    static std::shared_ptr<QVMessage> generateOutImageMessageFromForward(const QVMessage& existing,
                                                                         std::int64_t to,
                                                                         std::int32_t messageType);
    // A picture shown outside the chats (a post's, an avatar) as a message to forward: a copy
    // of the file, no sender, receiver or id of its own.
    static std::shared_ptr<QVMessage> generateImageMessageToForward(const QVMediaFile& picture);
    // Text, picture and voice only; none for any other content.
    static std::shared_ptr<QVMessage> generateOutMessageFromForwardMessage(const QVMessage& existing,
                                                                           std::int64_t to,
                                                                           std::int32_t messageType);
    static std::shared_ptr<QVMessage> generateOutGroupMessage(const QVGroup& group, std::int64_t to,
                                                              std::int32_t messageType);
    static std::shared_ptr<QVMessage> generateOutPublishMessage(const QVPublishAtom& post, std::int64_t to,
                                                                std::int32_t messageType);
    // A separator for `date`, and an alert line; both sent already, without sender or receiver.
    static std::shared_ptr<QVMessage> generateTimeMessage(Date date);
    static std::shared_ptr<QVMessage> generateAlertMessage(const std::string& text);

    // The first picture (media type 0), or the first voice clip (media type 2); none without.
    std::shared_ptr<QVMediaFile> getImage() const;
    std::shared_ptr<QVMediaFile> getAudio() const;
    // The shared post, the shared group and the share object's type, each read afresh from the
    // text; none (or kUnreadableShareType) when the text does not read.
    std::shared_ptr<QVPublishAtom> getPublishAtom() const;
    std::shared_ptr<QVGroup> getGroup() const;
    std::int32_t getShareObjectType() const;
    // The author's name in notices: the member's name in a group chat, the friend's in a single
    // chat, else the sender's nickname. Finds (or lists) the message's conversation. Main thread:
    // it reads the people manager's records.
    std::optional<std::string> getMsgAuthorDisplayName() const;

    // The stored local copy of the picture (or voice clip) in this run's folder of its kind; a
    // path whose tail is not one plain file name of that folder is dropped.
    void retrieveNewImageLocalURL();
    void retrieveNewAudioLocalURL();
    // Looks the album pictures up again; waits for the photo library.
    void retrieveAssetFromAssetURL();

    // Forgets what only this device may set: a message from the server or a peer never brings
    // a send state, a row height, local files, upload addresses or album pictures.
    void dropLocalOnlyFields();

    // The form a media file is sent in: a picture's or a voice clip's server fields only,
    // never its local path or its upload address.
    static nlohmann::json sentMediaObject(const QVMediaFile& media);

    // The local year, month, day, hour and minute of `later` against `earlier`: a new year,
    // month, day or hour (each compared on its own), or two or more minutes on.
    static bool needsTimeSeparator(Date earlier, Date later);
    // The send time as a date; none when it does not read.
    std::optional<Date> sendDate() const;
    bool isTimeSeparator() const { return content_type == kTimeContent; }

    static const JsonFields<QVMessage>& jsonFields();
};

// The answer to a sent message, and a page of the messages the server kept.
using QVMessageResponse = QVDataResponse<std::shared_ptr<QVMessage>>;
using QVMessageListResponse = QVCheckedResponse<QVListResponse<QVMessage>, RequiredKeys::Data>;

}  // namespace quelto
