#pragma once
// One chat message: text, picture, voice, a shared post or group, an alert line, or a time
// separator that lives only in memory. The same object is what the server sends and receives,
// what a conversation's table stores and what the chat rows show. The send state is the
// device's own: stored with the message, never taken from the server or a peer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"

namespace quelto {

class QVMediaFile;
class QVUser;

class QVMessage {
public:
    std::optional<std::string> msg_id;  // made by the client for its own messages
    std::optional<std::string> text;
    std::optional<std::string> send_time;  // wire time
    std::optional<std::int64_t> share_id;  // the shared post or group
    std::optional<std::int64_t> receiver_id;  // the peer user or the group
    std::shared_ptr<QVUser> sender;
    std::optional<std::int32_t> type;  // 0 single chat, 1 group chat
    // 0 text, 1 picture, 2 video, 3 voice, 4 alert or event carrier, 5 shared post,
    // 6 shared group, 99 time separator.
    std::optional<std::int32_t> content_type;
    std::optional<std::int32_t> messageState;  // absent or 0 sent, 1 sending, 2 failed
    std::optional<bool> incoming;
    std::optional<bool> unRead;
    std::vector<std::shared_ptr<QVMediaFile>> media_files;
    std::optional<double> cellHeight;  // never stored

    // The first picture (media type 0), or none.
    std::shared_ptr<QVMediaFile> getImage() const;

    static const JsonFields<QVMessage>& jsonFields();
};

}  // namespace quelto
