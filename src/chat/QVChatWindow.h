#pragma once
// A conversation's window: the messages loaded of its table, oldest first, with the time
// separators between them, as the chat queue keeps it (QVChatsManager.h). It is indexed by
// msg_id and keeps the chat's unread count as its messages come, go and are read, so a message
// is found, and the count read, without walking the window: a chat of any length stores a
// message at the same cost.
//
// What it holds is kept bounded by its owner: `trimTo` lets the oldest messages go back to the
// table only (the caller moves its cursor past them), and a page read back from the table comes
// in front again. An unread message that goes keeps counting until the chat is read; when pages come
// back, the newest unread ones of them are those (the window lets messages go oldest first),
// and an older unread one, which no count holds, comes as read.
//
// Every change goes through it, a message's unread flag included (markRead, markAllRead);
// chat queue only, like the rest of the chat state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quelto {

class QVMessage;

class QVChatWindow {
public:
    using Entries = std::vector<std::shared_ptr<QVMessage>>;

    // Read as a vector.
    const Entries& entries() const { return entries_; }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::shared_ptr<QVMessage>& front() const { return entries_.front(); }
    const std::shared_ptr<QVMessage>& back() const { return entries_.back(); }
    const std::shared_ptr<QVMessage>& operator[](std::size_t index) const { return entries_[index]; }

    // The messages in it, separators left out.
    std::size_t messageCount() const { return messageCount_; }
    // The entry of this id; null for none.
    std::shared_ptr<QVMessage> find(const std::optional<std::string>& msgID) const;
    bool holds(const std::optional<std::string>& msgID) const { return find(msgID) != nullptr; }
    // Where the entry of this id stands.
    std::optional<std::size_t> indexOf(const std::optional<std::string>& msgID) const;
    // The chat's unread messages: those in the window, and those that left it unread.
    std::int64_t unreadCount() const { return unreadInWindow_ + unreadGone_; }
    // Those of them that left it unread: the newest unread rows of the table before it.
    std::int64_t unreadLeft() const { return unreadGone_; }

    void push_back(std::shared_ptr<QVMessage> entry);
    // Back to the first `size` entries (undoing appends).
    void truncate(std::size_t size);
    // Takes the entries [first, last) away.
    void erase(std::size_t first, std::size_t last);
    // Empty, with nothing unread.
    void clear();
    // Empty, then these (as read at the opening: their unread flags count).
    void assign(Entries entries);
    // An older page read back from the table, put in front. Its newest unread entries count again
    // as long as some that left the window unread still count; the others are marked read, and
    // returned for their owner to store so.
    Entries prependOlder(Entries page);
    // Lets the oldest messages go until `kept` remain, and starts the window with a separator
    // again; how many messages (separators not counted) went.
    std::size_t trimTo(std::size_t kept);

    // Marks the message read when it is in the window unread; whether it was.
    bool markRead(const QVMessage& message);
    // Everything read, also what left unread (the owner writes the table's flags); the entries
    // it marked read.
    Entries markAllRead();
    // A message that left the window unread was deleted: it counts no more, when it still
    // counted (the newest that left unread are those that count); whether it did.
    bool forgetGoneUnread();
    // Counts the window's unread flags again, for a caller that set them itself.
    void recountUnread();

    // The rows a removal takes of a list of `size` rows, where `isSeparatorAt(i)` says what a
    // row is: the message at `index` alone while a message follows it; with the separator before
    // it when it ends the list or a separator follows it. The chat screen's rows follow it too.
    template <class IsSeparatorAt>
    static std::vector<std::size_t> rowsToRemove(std::size_t index, std::size_t size, IsSeparatorAt isSeparatorAt) {
        const bool messageFollows = index + 1 < size && !isSeparatorAt(index + 1);
        if (!messageFollows && index > 0 && isSeparatorAt(index - 1)) {
            return {index - 1, index};
        }
        return {index};
    }

private:
    // The entry at `index` counted and indexed; taken out of both.
    void take(std::size_t index);
    void forget(std::size_t index);
    // Numbers the entries from `first` on again, after a change before them.
    void renumberFrom(std::size_t first);

    Entries entries_;
    // Each entry's number, which stays while entries come and go in front and behind: the
    // entry at index i has number first_ + i.
    std::unordered_map<std::string, std::int64_t> byID_;
    std::int64_t first_ = 0;
    std::size_t messageCount_ = 0;
    std::int64_t unreadInWindow_ = 0;
    std::int64_t unreadGone_ = 0;
};

}  // namespace quelto
