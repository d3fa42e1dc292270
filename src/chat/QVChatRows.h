#pragma once
// The chat screen's rows: the conversation's window of messages as the main thread shows them.
// Each row holds the chat manager's message (for the actions that change it) and a copy taken
// on the chat queue, which alone the cards read, so a send's outcome or a profile merge on the
// chat queue never races a layout. A row is measured from the copy once per table width (its
// height, and what its card needs of the measuring) and the measure is kept by the row's message
// across reloads; it is never part of any message.
//
// Main thread only (reload takes the copies with one call onto the chat queue).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/QVChatCardCell.h"

namespace quelto {

class QVConversation;
class QVMessage;

class QVChatRows {
public:
    struct Row {
        std::shared_ptr<QVMessage> message;  // the chat manager's, changed on the chat queue
        std::shared_ptr<QVMessage> shown;    // the copy the cards read
        QVChatCardCell::Measure measure;
        double heightWidth = -1;  // the table width the row was measured for; -1 none
    };

    // A copy of the message with its own sender and files; to be taken on the chat queue.
    static std::shared_ptr<QVMessage> snapshotOf(const QVMessage& message);
    // Copies of the window's picture messages, in order, taken with one call onto the chat queue
    // (the image browser's list).
    static std::vector<std::shared_ptr<QVMessage>> pictureSnapshotsOf(const QVConversation& conversation);

    // Takes the conversation's window afresh, keeping each message's measured height.
    void reload(const QVConversation& conversation);
    // Takes a fresh copy of the row showing this message; none when no row shows it.
    std::optional<std::size_t> refresh(const QVMessage& message);

    std::size_t count() const { return rows_.size(); }
    const Row& at(std::size_t index) const { return rows_.at(index); }
    // The row's height in a table `width` wide, measured the first time it is asked.
    double heightAt(std::size_t index, std::int32_t conversationType, double width);
    std::optional<std::size_t> indexOf(const QVMessage& message) const;
    // The chat manager's message a copy was taken of.
    std::shared_ptr<QVMessage> liveMessageOf(const QVMessage& shown) const;
    // The copies, in order (the image browser's list).
    std::vector<std::shared_ptr<QVMessage>> shownMessages() const;

private:
    std::vector<Row> rows_;
};

}  // namespace quelto
