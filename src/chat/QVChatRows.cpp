#include "chat/QVChatRows.h"

#include <unordered_map>

#include "chat/QVChatCardCell.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {

std::shared_ptr<QVMessage> QVChatRows::snapshotOf(const QVMessage& message) {
    auto copy = std::make_shared<QVMessage>(message);
    if (copy->sender) {
        copy->sender = std::make_shared<QVUser>(*copy->sender);
    }
    for (auto& file : copy->media_files) {
        if (file) {
            file = std::make_shared<QVMediaFile>(*file);
        }
    }
    return copy;
}

std::vector<std::shared_ptr<QVMessage>> QVChatRows::pictureSnapshotsOf(const QVConversation& conversation) {
    return QVChatsManager::sharedInstance().onChatQueue([&] {
        std::vector<std::shared_ptr<QVMessage>> pictures;
        for (const auto& message : conversation.messages) {
            if (message->content_type == QVMessage::kPictureContent) {
                pictures.push_back(snapshotOf(*message));
            }
        }
        return pictures;
    });
}

void QVChatRows::reload(const QVConversation& conversation) {
    std::unordered_map<const QVMessage*, std::pair<QVChatCardCell::Measure, double>> measured;
    measured.reserve(rows_.size());
    for (const Row& row : rows_) {
        measured.emplace(row.message.get(), std::make_pair(row.measure, row.heightWidth));
    }
    std::vector<Row> fresh = QVChatsManager::sharedInstance().onChatQueue([&] {
        std::vector<Row> taken;
        taken.reserve(conversation.messages.size());
        for (const auto& message : conversation.messages) {
            taken.push_back(Row{message, snapshotOf(*message), {}, -1});
        }
        return taken;
    });
    for (Row& row : fresh) {
        if (const auto found = measured.find(row.message.get()); found != measured.end()) {
            row.measure = found->second.first;
            row.heightWidth = found->second.second;
        }
    }
    rows_ = std::move(fresh);
}

std::optional<std::size_t> QVChatRows::refresh(const QVMessage& message) {
    const std::optional<std::size_t> index = indexOf(message);
    if (index) {
        Row& row = rows_[*index];
        row.shown = QVChatsManager::sharedInstance().onChatQueue([&] { return snapshotOf(*row.message); });
    }
    return index;
}

double QVChatRows::heightAt(std::size_t index, std::int32_t conversationType, double width) {
    Row& row = rows_.at(index);
    if (row.heightWidth != width) {
        row.measure = QVChatCardCell::measureMessage(*row.shown, conversationType, width);
        row.heightWidth = width;
    }
    return row.measure.height;
}

std::optional<std::size_t> QVChatRows::indexOf(const QVMessage& message) const {
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const Row& row = rows_[i];
        if (row.message.get() == &message || row.shown.get() == &message) {
            return i;
        }
    }
    return std::nullopt;
}

std::shared_ptr<QVMessage> QVChatRows::liveMessageOf(const QVMessage& shown) const {
    const std::optional<std::size_t> index = indexOf(shown);
    return index ? rows_[*index].message : nullptr;
}

std::vector<std::shared_ptr<QVMessage>> QVChatRows::shownMessages() const {
    std::vector<std::shared_ptr<QVMessage>> shown;
    shown.reserve(rows_.size());
    for (const Row& row : rows_) {
        shown.push_back(row.shown);
    }
    return shown;
}

}  // namespace quelto
