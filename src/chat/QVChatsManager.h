#pragma once
// The chat manager: the conversation list with its counters, the push client started with the
// device token and stopped, the badge counter of local notifications, and the clean-up at
// logout. The people manager, the group store and the shell reach it to find and remove a
// user's or a group's conversation and to merge a changed profile into the chats. The list is
// shared with the REST callback queue and the chat queue, so it is a lock-guarded list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

    // Starts the push client when none is running and hands it the token ("" for none).
    void registerTokenToGeTui(const std::string& deviceToken);
    void stopGeTui();
    // 1 while the push client runs, 0 otherwise.
    int geTuiStatus() const { return pushClientToken_ ? 1 : 0; }
    // The token the running push client was given; none while stopped.
    const std::optional<std::string>& pushClientToken() const { return pushClientToken_; }
    // How many push clients were started.
    int pushClientStarts() const { return pushClientStarts_; }

    std::int64_t badgeNumber() const { return badgeNumber_; }
    void cleanBadgeNumber() { badgeNumber_ = 0; }

    // At logout: the conversations forgotten, the counts 0, the server asked to forget the push
    // client identifier (while the token is still set), the push client stopped.
    void clean();

private:
    void recount();
    void unregisterClientID();

    QMSafeMutableArray<QVConversation> conversationsArray_;
    std::optional<std::string> pushClientToken_;
    int pushClientStarts_ = 0;
    std::int64_t badgeNumber_ = 0;
};

}  // namespace quelto
