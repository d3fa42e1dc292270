#pragma once
// The chat manager: the conversation list with its counters. The people manager, the group
// store and the shell reach it to find and remove a user's or a group's conversation and to
// merge a changed profile into the chats. The list is shared with the REST callback queue and
// the chat queue, so it is a lock-guarded list.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/QMSafeMutableArray.h"
#include "foundation/Observable.h"

namespace quelto {

class QVConversation;
class QVUser;

class QVChatsManager {
public:
    static QVChatsManager& sharedInstance();

    Observable<std::int64_t> conversationCount{0};
    Observable<std::int64_t> unReadMsgCount{0};

    std::vector<std::shared_ptr<QVConversation>> getConversations() const {
        return conversationsArray_.allObjects();
    }

    // The listed conversation of the probe's type that is the same chat: for a group chat the
    // same group, for a one-to-one chat the same two users in either direction.
    std::shared_ptr<QVConversation> getConversation(const QVConversation& probe) const;
    bool checkConversationExist(const QVConversation& conversation) const;
    // The first one-to-one chat with this user on either side.
    std::shared_ptr<QVConversation> getConversationIncludeUser(const QVUser& user) const;

    // The listed conversation of the same chat, or this one, now listed.
    std::shared_ptr<QVConversation> insertConversation(std::shared_ptr<QVConversation> conversation);
    // Null removes nothing but still recounts and tells the screens.
    void removeConversation(const std::shared_ptr<QVConversation>& conversation);

    // Merges a changed profile into the chats and messages that show that user.
    void updateMessageAuthorAsyncWithUser(const QVUser& user);

    void clean();

private:
    void recount();

    QMSafeMutableArray<QVConversation> conversationsArray_;
};

}  // namespace quelto
