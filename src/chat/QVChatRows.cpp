/*
 * Keeps the chat's rows, each pairing a live message with the copy on show, and refreshes them
 * without copying everything again. A refresh runs in a fixed order: copiesToKeep lists the
 * messages whose copies still hold, take copies the rest, measureCopies sizes the new copies, and
 * apply merges the outcome into rows_. Stale marks decide what is copied again, and
 * removedSinceAsked_ keeps a row deleted during a refresh from coming back with it.
 */
#include "chat/QVChatRows.h"

#include <unordered_map>
#include <utility>

#include "chat/QVChatCardCell.h"
#include "chat/QVChatWindow.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {

// Copying the message alone would still share its sender and media file objects, so later changes
// to those would show through. They are copied as well; null ones stay null.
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

// Gives one entry per message of the conversation, in its order. An entry without a copy tells
// apply to go on using the row's present copy. Messages are matched by address, not by content.
QVChatRows::Taken QVChatRows::take(const QVConversation& conversation,
                                   const std::vector<std::shared_ptr<QVMessage>>& kept) {
    std::unordered_set<const QVMessage*> keeping;
    keeping.reserve(kept.size());
    for (const auto& message : kept) {
        keeping.insert(message.get());
    }
    Taken taken;
    taken.reserve(conversation.messages.size());
    for (const auto& message : conversation.messages) {
        taken.push_back({message, keeping.contains(message.get()) ? nullptr : snapshotOf(*message)});
    }
    return taken;
}

void QVChatRows::measureCopies(Taken& taken, std::int32_t conversationType, double width) {
    for (TakenRow& row : taken) {
        // Entries without a copy are skipped, as apply takes their measure from the old row.
        if (row.copy) {
            row.measure = QVChatCardCell::measureMessage(*row.copy, conversationType, width);
            row.heightWidth = width;
        }
    }
}

std::vector<std::shared_ptr<QVMessage>> QVChatRows::copiesToKeep() {
    std::vector<std::shared_ptr<QVMessage>> kept;
    // Reads and clears the flag in one step. When everything is stale the list stays empty, so
    // take copies every message.
    if (!std::exchange(allStale_, false)) {
        kept.reserve(rows_.size());
        for (const Row& row : rows_) {
            if (!stale_.contains(row.message.get())) {
                kept.push_back(row.message);
            }
        }
    }
    // Cleared as the refresh starts, so a mark made while it is under way counts for the next one
    // and is not lost.
    stale_.clear();
    removedSinceAsked_.clear();
    return kept;
}

// The address is compared with the rows' live messages, so pass the live message; marking a shown
// copy has no effect.
void QVChatRows::markStale(const QVMessage& message) { stale_.insert(&message); }

void QVChatRows::markAllStale() { allStale_ = true; }

// Rebuilds the rows in the order of `taken`. With rows A, B, C and entries A without a copy, B and
// D with one, A keeps its copy, B gets the new one, D is added and C disappears.
void QVChatRows::apply(Taken taken) {
    // Points into rows_, which therefore must not change until the loop is done.
    std::unordered_map<const QVMessage*, Row*> before;
    before.reserve(rows_.size());
    for (Row& row : rows_) {
        before.emplace(row.message.get(), &row);
    }
    std::vector<Row> fresh;
    fresh.reserve(taken.size());
    for (TakenRow& next : taken) {
        const auto found = before.find(next.message.get());
        Row* const old = found == before.end() ? nullptr : found->second;
        // An entry without a copy needs an old row to take one from. A message removed since
        // copiesToKeep is skipped even if it has a copy, as the entries may date from before the
        // removal.
        if ((!next.copy && !old) || removedSinceAsked_.contains(next.message)) {
            continue;
        }
        // The width -1 matches no real width, so heightAt measures a row that gets no measure
        // below.
        Row row{next.message, next.copy ? std::move(next.copy) : old->shown, {}, -1};
        if (next.measure) {
            row.measure = *next.measure;
            row.heightWidth = next.heightWidth;
        } else if (old) {
            row.measure = old->measure;
            row.heightWidth = old->heightWidth;
        }
        fresh.push_back(std::move(row));
    }
    rows_ = std::move(fresh);
}

std::vector<std::size_t> QVChatRows::removeShowing(const QVMessage& message) {
    const std::optional<std::size_t> index = indexOf(message);
    if (!index) {
        return {};
    }
    // The indices count rows before the removal. The erase below takes the whole span from first
    // to last, so they must be ascending and without gaps: 4 and 5 erase from 4 up to, but not
    // including, 6.
    const std::vector<std::size_t> removed = QVChatWindow::rowsToRemove(
        *index, rows_.size(), [&](std::size_t row) { return rows_[row].shown->isTimeSeparator(); });
    for (const std::size_t row : removed) {
        // Noted before the erase, while the indices still point at the right rows.
        removedSinceAsked_.insert(rows_[row].message);
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(removed.front()),
                rows_.begin() + static_cast<std::ptrdiff_t>(removed.back() + 1));
    return removed;
}

// Measures again only when the width differs from the one last used, so after a width change each
// row is measured when next asked for. An index out of range throws.
double QVChatRows::heightAt(std::size_t index, std::int32_t conversationType, double width) {
    Row& row = rows_.at(index);
    if (row.heightWidth != width) {
        row.measure = QVChatCardCell::measureMessage(*row.shown, conversationType, width);
        row.heightWidth = width;
    }
    return row.measure.height;
}

// Accepts either the live message or the copy on show, and searches from the end.
std::optional<std::size_t> QVChatRows::indexOf(const QVMessage& message) const {
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const Row& row = rows_[i];
        if (row.message.get() == &message || row.shown.get() == &message) {
            return i;
        }
    }
    return std::nullopt;
}

// Leads from the copy a card hands out back to the live message; null when its row is gone.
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

std::vector<std::shared_ptr<QVMessage>> QVChatRows::shownPictures() const {
    std::vector<std::shared_ptr<QVMessage>> pictures;
    for (const Row& row : rows_) {
        if (row.shown->content_type == QVMessage::kPictureContent) {
            pictures.push_back(row.shown);
        }
    }
    return pictures;
}

}  // namespace quelto
