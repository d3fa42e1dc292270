#include "chat/QVChatsManager.h"

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVTextResponse.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "services/Reachability.h"

namespace quelto {

namespace {

constexpr const char* kConversationDeleteMessage = "_QV_CONVERSATION_DELETE_MESSAGE_";
constexpr std::int32_t kSingleChat = 0;
constexpr std::int32_t kGroupChat = 1;

std::int64_t userID(const std::shared_ptr<QVUser>& user) { return user ? user->id : 0; }

bool sameChat(const QVConversation& listed, const QVConversation& probe) {
    if (listed.type != probe.type) {
        return false;
    }
    if (probe.type == kGroupChat) {
        // Whole 64-bit ids: two groups whose ids share their low 32 bits are two chats.
        return listed.toUserOrGroup && listed.toUserOrGroup == probe.toUserOrGroup;
    }
    const std::int64_t listedFrom = userID(listed.fromUser);
    const std::int64_t listedTo = listed.toUserOrGroup.value_or(0);
    const std::int64_t probeFrom = userID(probe.fromUser);
    const std::int64_t probeTo = probe.toUserOrGroup.value_or(0);
    return (listedFrom == probeFrom && listedTo == probeTo) ||
           (listedFrom == probeTo && listedTo == probeFrom);
}

}  // namespace

QVChatsManager& QVChatsManager::sharedInstance() {
    return AppContext::current().shared<QVChatsManager>();
}

std::shared_ptr<QVConversation> QVChatsManager::getConversation(const QVConversation& probe) const {
    for (const auto& conversation : conversationsArray_.allObjects()) {
        if (sameChat(*conversation, probe)) {
            return conversation;
        }
    }
    return nullptr;
}

bool QVChatsManager::checkConversationExist(const QVConversation& conversation) const {
    return getConversation(conversation) != nullptr;
}

std::shared_ptr<QVConversation> QVChatsManager::getConversationIncludeUser(const QVUser& user) const {
    for (const auto& conversation : conversationsArray_.allObjects()) {
        if (conversation->type == kSingleChat &&
            (userID(conversation->fromUser) == user.id || conversation->toUserOrGroup == user.id)) {
            return conversation;
        }
    }
    return nullptr;
}

std::shared_ptr<QVConversation> QVChatsManager::insertConversation(
    std::shared_ptr<QVConversation> conversation) {
    if (!conversation) {
        return nullptr;
    }
    if (auto listed = getConversation(*conversation)) {
        return listed;
    }
    conversationsArray_.addObject(conversation);
    conversationCount.set(static_cast<std::int64_t>(conversationsArray_.count()));
    return conversation;
}

void QVChatsManager::removeConversation(const std::shared_ptr<QVConversation>& conversation) {
    if (conversation) {
        const std::size_t index = conversationsArray_.indexOfObject(conversation);
        if (index != QMSafeMutableArray<QVConversation>::NSNotFound) {
            conversationsArray_.removeObjectAtIndex(index);
        }
    }
    recount();
    DispatchQueue::main().async(
        [] { NotificationCenter::defaultCenter().post(kConversationDeleteMessage); });
}

void QVChatsManager::updateMessageAuthorAsyncWithUser(const QVUser& user) {
    for (const auto& conversation : conversationsArray_.allObjects()) {
        if (conversation->type == kSingleChat && conversation->fromUser &&
            conversation->fromUser->id == user.id) {
            conversation->fromUser->copyUser(user);
        }
        for (const auto& message : conversation->messages) {
            if (message->sender && message->sender->id == user.id) {
                message->sender->copyUser(user);
            }
        }
    }
}

void QVChatsManager::recount() {
    std::int64_t unread = 0;
    for (const auto& conversation : conversationsArray_.allObjects()) {
        for (const auto& message : conversation->messages) {
            unread += message->unRead.value_or(false) ? 1 : 0;
        }
    }
    conversationCount.set(static_cast<std::int64_t>(conversationsArray_.count()));
    unReadMsgCount.set(unread);
}

void QVChatsManager::registerTokenToGeTui(const std::string& deviceToken) {
    if (!pushClientToken_) {
        ++pushClientStarts_;
    }
    pushClientToken_ = deviceToken;
    debugLog("push client started");
}

void QVChatsManager::stopGeTui() { pushClientToken_.reset(); }

void QVChatsManager::clean() {
    conversationsArray_.removeAllObjects();
    conversationCount.set(0);
    unReadMsgCount.set(0);
    unregisterClientID();
    stopGeTui();
}

void QVChatsManager::unregisterClientID() {
    const std::optional<std::string> clientID = GlobalData::sharedInstance().clientID();
    if (!clientID || !Reachability::sharedInstance().isReachable()) {
        return;
    }
    RestCall<QVTextResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/logout/"),
                    .parameters = {{"client_id", *clientID}},
                    .networkCheck = NetworkCheck::None},
    }.send();
}

}  // namespace quelto
