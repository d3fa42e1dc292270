#include "chat/QVMessage.h"

#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {

std::shared_ptr<QVMediaFile> QVMessage::getImage() const {
    for (const auto& media : media_files) {
        if (media && media->typeNumber() == 0) {
            return media;
        }
    }
    return nullptr;
}

const JsonFields<QVMessage>& QVMessage::jsonFields() {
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
