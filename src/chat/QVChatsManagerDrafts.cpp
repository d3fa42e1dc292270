// The drafts chat screens leave their chats with, on their way to the chat queue: kept here
// until their turn stores them, or the logout does, so a screen opening the chat meanwhile shows
// the draft it was left with, and nothing of a chat stays once its sign-in has ended.

#include "chat/QVChatsManager.h"

#include <algorithm>
#include <utility>

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"

namespace quelto {

void QVChatsManager::keepDraftSoon(const std::shared_ptr<QVConversation>& conversation,
                                   std::shared_ptr<QVMessage> draft) {
    if (!conversation) {
        return;
    }
    std::uint64_t save = 0;
    {
        const std::lock_guard hold(draftsMutex_);
        save = ++draftSaves_;
        std::optional<std::string> text = draft ? draft->text : std::nullopt;
        DraftOnItsWay kept{conversation, std::move(draft), std::move(text), save};
        const auto same = std::find_if(draftsOnTheirWay_.begin(), draftsOnTheirWay_.end(),
                                       [&](const DraftOnItsWay& other) { return other.conversation == conversation; });
        if (same == draftsOnTheirWay_.end()) {
            draftsOnTheirWay_.push_back(std::move(kept));
        } else {
            *same = std::move(kept);
        }
    }
    // Its turn stores it while the sign-in it was asked in lasts. One whose sign-in has ended,
    // or asked in the signed-out stretch (a logout taking its chat away), is left to the logout,
    // which stores it before the database closes; the logout's clean forgets whatever is left.
    chatQueue_->async([this, key = conversation.get(), save, session = SignInSession()] {
        if (session.hasEnded() || !session.isSignIn()) {
            return;
        }
        const SignInSession::Scope scope(session);
        storeDraftOnItsWay(key, save);
    });
}

void QVChatsManager::storeDraftOnItsWay(const QVConversation* conversation, std::uint64_t save) {
    const auto isIt = [&](const DraftOnItsWay& draft) {
        return draft.conversation.get() == conversation && draft.save == save;
    };
    std::optional<DraftOnItsWay> kept;
    {
        const std::lock_guard hold(draftsMutex_);
        const auto found = std::find_if(draftsOnTheirWay_.begin(), draftsOnTheirWay_.end(), isIt);
        if (found == draftsOnTheirWay_.end()) {
            return;
        }
        kept = *found;
    }
    storeDraft(*kept);
    // Only now: a screen opening the chat meanwhile finds it here, or in the face just published.
    const std::lock_guard hold(draftsMutex_);
    std::erase_if(draftsOnTheirWay_, isIt);
}

void QVChatsManager::storeDraft(const DraftOnItsWay& kept) {
    if (kept.draft) {
        sendMessageToDraft(kept.draft, kept.conversation);
    } else {
        cleanDraftMessage(kept.conversation);
    }
}

std::optional<std::string> QVChatsManager::draftTextOf(const QVConversation& conversation) const {
    {
        const std::lock_guard hold(draftsMutex_);
        const auto kept = std::find_if(draftsOnTheirWay_.begin(), draftsOnTheirWay_.end(),
                                       [&](const DraftOnItsWay& draft) { return draft.conversation.get() == &conversation; });
        if (kept != draftsOnTheirWay_.end()) {
            return kept->draft ? std::optional(kept->text.value_or("")) : std::nullopt;
        }
    }
    return faceOf(conversation).draftText;
}

std::size_t QVChatsManager::countDraftsOnTheirWay() const {
    const std::lock_guard hold(draftsMutex_);
    return draftsOnTheirWay_.size();
}

void QVChatsManager::storeDraftsOnTheirWay(const SignInSession& ending) {
    onChatQueue([&] {
        std::vector<DraftOnItsWay> drafts;
        {
            const std::lock_guard hold(draftsMutex_);
            drafts = draftsOnTheirWay_;
        }
        // Their turns, still to come, find nothing left to store.
        const SignInSession::Scope scope(ending);
        for (const DraftOnItsWay& kept : drafts) {
            storeDraftOnItsWay(kept.conversation.get(), kept.save);
        }
    });
}

}  // namespace quelto
