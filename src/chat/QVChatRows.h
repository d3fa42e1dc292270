#pragma once
// The chat screen's rows: the conversation's window of messages as the main thread shows them.
// Each row holds the chat manager's message (for the actions that change it) and a copy taken
// on the chat queue, which alone the cards read, so a send's outcome or a profile merge on the
// chat queue never races a layout. A row is measured from the copy once per table width (its
// height, and what its card needs of the measuring) and the measure is kept by the row's message
// across reloads; it is never part of any message.
//
// The rows never wait for the chat queue: the screen asks a turn of it to take the window
// (`take`, handing it the messages whose copies still hold, so a long window is not copied again
// at every message that arrives) and applies what was taken on the main thread (`apply`). A
// message the chat queue changed in place (a send's outcome, a profile merged) is marked stale
// and copied again at the next take. A row the user deleted goes at once (`removeShowing`), its
// message in a later turn of the chat queue: a take asked before that turn still holds it, and
// leaves it out when applied. Everything else is main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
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
    // The window as one chat-queue turn took it: each message with a fresh copy, or with none
    // where the rows' own copy was kept; a fresh copy may come measured already.
    struct TakenRow {
        std::shared_ptr<QVMessage> message;
        std::shared_ptr<QVMessage> copy;
        std::optional<QVChatCardCell::Measure> measure{};
        double heightWidth = -1;
    };
    using Taken = std::vector<TakenRow>;

    // A copy of the message with its own sender and files; to be taken on the chat queue.
    static std::shared_ptr<QVMessage> snapshotOf(const QVMessage& message);
    // Chat queue: the conversation's window, copying each message that is not among `kept`.
    static Taken take(const QVConversation& conversation, const std::vector<std::shared_ptr<QVMessage>>& kept);
    // Any thread: measures the fresh copies for a table `width` wide, so the main thread does not
    // lay out a long text when they come.
    static void measureCopies(Taken& taken, std::int32_t conversationType, double width);

    // The messages whose copies the next take may keep: every row's but the stale ones; called
    // as the take is asked. The stale marks go with the call: a message changed after it is
    // marked again. A row removed after it is left out of that take.
    std::vector<std::shared_ptr<QVMessage>> copiesToKeep();
    void markStale(const QVMessage& message);
    void markAllStale();
    // The rows become what was taken, each keeping its message's measure unless it came measured.
    // A message taken without a copy keeps the one its row had; one whose row went meanwhile is
    // left out, and so is one removed since the take was asked.
    void apply(Taken taken);
    // Takes away the row showing the message, and its separator when nothing but a separator
    // follows it (the rule of the chat's window, QVChatWindow::rowsToRemove); the indexes
    // removed, none when no row shows it.
    std::vector<std::size_t> removeShowing(const QVMessage& message);

    std::size_t count() const { return rows_.size(); }
    const Row& at(std::size_t index) const { return rows_.at(index); }
    // The row's height in a table `width` wide, measured the first time it is asked.
    double heightAt(std::size_t index, std::int32_t conversationType, double width);
    std::optional<std::size_t> indexOf(const QVMessage& message) const;
    // The chat manager's message a copy was taken of.
    std::shared_ptr<QVMessage> liveMessageOf(const QVMessage& shown) const;
    // The copies, in order; those of the picture messages (the image browser's list).
    std::vector<std::shared_ptr<QVMessage>> shownMessages() const;
    std::vector<std::shared_ptr<QVMessage>> shownPictures() const;

private:
    std::vector<Row> rows_;
    std::unordered_set<const QVMessage*> stale_;
    // The chat manager's messages whose rows were removed since the last take was asked.
    std::unordered_set<std::shared_ptr<QVMessage>> removedSinceAsked_;
    bool allStale_ = false;
};

}  // namespace quelto
