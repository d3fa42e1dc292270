#include "chat/QVChatWindow.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "chat/QVMessage.h"

namespace quelto {

namespace {

bool isUnread(const QVMessage& message) { return message.unRead.value_or(false); }

}  // namespace

std::shared_ptr<QVMessage> QVChatWindow::find(const std::optional<std::string>& msgID) const {
    const std::optional<std::size_t> index = indexOf(msgID);
    return index ? entries_[*index] : nullptr;
}

std::optional<std::size_t> QVChatWindow::indexOf(const std::optional<std::string>& msgID) const {
    if (!msgID) {
        return std::nullopt;
    }
    const auto found = byID_.find(*msgID);
    if (found == byID_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found->second - first_);
}

void QVChatWindow::take(std::size_t index) {
    const QVMessage& entry = *entries_[index];
    if (entry.msg_id) {
        byID_[*entry.msg_id] = first_ + static_cast<std::int64_t>(index);
    }
    if (!entry.isTimeSeparator()) {
        ++messageCount_;
    }
    if (isUnread(entry)) {
        ++unreadInWindow_;
    }
}

void QVChatWindow::forget(std::size_t index) {
    const QVMessage& entry = *entries_[index];
    // Only its own number: another entry of the same id (none should come) keeps its place.
    if (entry.msg_id) {
        if (const auto found = byID_.find(*entry.msg_id);
            found != byID_.end() && found->second == first_ + static_cast<std::int64_t>(index)) {
            byID_.erase(found);
        }
    }
    if (!entry.isTimeSeparator()) {
        --messageCount_;
    }
    if (isUnread(entry)) {
        --unreadInWindow_;
    }
}

void QVChatWindow::renumberFrom(std::size_t first) {
    for (std::size_t index = first; index < entries_.size(); ++index) {
        if (const auto& id = entries_[index]->msg_id) {
            byID_[*id] = first_ + static_cast<std::int64_t>(index);
        }
    }
}

void QVChatWindow::push_back(std::shared_ptr<QVMessage> entry) {
    entries_.push_back(std::move(entry));
    take(entries_.size() - 1);
}

void QVChatWindow::truncate(std::size_t size) {
    if (size < entries_.size()) {
        erase(size, entries_.size());
    }
}

void QVChatWindow::erase(std::size_t first, std::size_t last) {
    last = std::min(last, entries_.size());
    if (first >= last) {
        return;
    }
    for (std::size_t index = first; index < last; ++index) {
        forget(index);
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                   entries_.begin() + static_cast<std::ptrdiff_t>(last));
    if (first == 0) {
        // What stays keeps its numbers.
        first_ += static_cast<std::int64_t>(last);
    } else {
        renumberFrom(first);
    }
}

void QVChatWindow::clear() {
    entries_.clear();
    byID_.clear();
    first_ = 0;
    messageCount_ = 0;
    unreadInWindow_ = 0;
    unreadGone_ = 0;
}

void QVChatWindow::assign(Entries entries) {
    clear();
    entries_ = std::move(entries);
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        take(index);
    }
}

QVChatWindow::Entries QVChatWindow::prependOlder(Entries page) {
    // The newest unread ones are those that left the window unread and still count.
    Entries markedRead;
    for (auto entry = page.rbegin(); entry != page.rend(); ++entry) {
        if (!isUnread(**entry)) {
            continue;
        }
        if (unreadGone_ > 0) {
            --unreadGone_;
        } else {
            (*entry)->unRead = false;
            markedRead.push_back(*entry);
        }
    }
    first_ -= static_cast<std::int64_t>(page.size());
    entries_.insert(entries_.begin(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    for (std::size_t index = 0; index < page.size(); ++index) {
        take(index);
    }
    return markedRead;
}

std::size_t QVChatWindow::trimTo(std::size_t kept) {
    if (messageCount_ <= kept) {
        return 0;
    }
    // The first message kept, and where the kept part starts: at its separator when it has one.
    std::size_t going = messageCount_ - kept;
    std::size_t firstKept = 0;
    for (; firstKept < entries_.size(); ++firstKept) {
        if (!entries_[firstKept]->isTimeSeparator() && going-- == 0) {
            break;
        }
    }
    const bool hasSeparator = firstKept > 0 && entries_[firstKept - 1]->isTimeSeparator();
    const std::size_t start = hasSeparator ? firstKept - 1 : firstKept;
    const std::size_t messagesBefore = messageCount_;
    const std::int64_t unreadBefore = unreadInWindow_;
    erase(0, start);
    unreadGone_ += unreadBefore - unreadInWindow_;
    if (!hasSeparator && !entries_.empty()) {
        if (const std::optional<Date> date = entries_.front()->sendDate()) {
            --first_;
            entries_.insert(entries_.begin(), QVMessage::generateTimeMessage(*date));
            take(0);
        }
    }
    return messagesBefore - messageCount_;
}

bool QVChatWindow::markRead(const QVMessage& message) {
    const std::shared_ptr<QVMessage> entry = find(message.msg_id);
    if (entry.get() != &message || !isUnread(message)) {
        return false;
    }
    entry->unRead = false;
    --unreadInWindow_;
    return true;
}

QVChatWindow::Entries QVChatWindow::markAllRead() {
    Entries marked;
    for (const auto& entry : entries_) {
        if (isUnread(*entry)) {
            entry->unRead = false;
            marked.push_back(entry);
        }
    }
    unreadInWindow_ = 0;
    unreadGone_ = 0;
    return marked;
}

bool QVChatWindow::forgetGoneUnread() {
    if (unreadGone_ == 0) {
        return false;
    }
    --unreadGone_;
    return true;
}

void QVChatWindow::recountUnread() {
    unreadInWindow_ = std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return isUnread(*entry); });
}

}  // namespace quelto
