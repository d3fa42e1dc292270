#include "chat/QVChatsManager.h"

#include <algorithm>

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/Reachability.h"

namespace quelto {

namespace {

std::int64_t idOfUser(const std::shared_ptr<QVUser>& user) { return user ? user->id : 0; }

// The send time a chat is ordered by: its draft's, else its newest message's.
std::optional<std::string> orderKeyOf(const QVConversation& conversation) {
    const auto& key = conversation.draftMessage ? conversation.draftMessage : conversation.newestMessage;
    return key ? key->send_time : std::nullopt;
}

// The rule of the same chat, on the values of the two chats' identities.
bool sameChat(std::int32_t listedType, std::int64_t listedFrom, std::int64_t listedTo, std::int32_t type,
              std::int64_t from, std::int64_t to) {
    if (listedType != type) {
        return false;
    }
    if (type == QVConversation::kGroupChat) {
        return listedTo == to;
    }
    if (type != QVConversation::kSingleChat) {
        return false;
    }
    return (listedFrom == from && listedTo == to) || (listedFrom == to && listedTo == from);
}

bool sameChat(const QVConversation& listed, std::int32_t type, std::int64_t from, std::int64_t to) {
    return sameChat(listed.type.value_or(QVConversation::kSingleChat), idOfUser(listed.fromUser),
                    listed.toUserOrGroup.value_or(0), type, from, to);
}

}  // namespace

QVChatsManager::QVChatsManager()
    : chatQueue_(DispatchQueue::createSerial("com.quelto.chat")),
      // New values only: the status at the start is no news.
      reachabilityObservation_(Reachability::sharedInstance().reachable().observe(
          [this](bool reachable) { followReachability(reachable); })) {}

QVChatsManager& QVChatsManager::sharedInstance() { return AppContext::current().shared<QVChatsManager>(); }

void QVChatsManager::onChatQueueSoon(std::function<void()> work) const {
    chatQueue_->async([work = std::move(work), session = SignInSession()] {
        if (session.isCurrent("a chat screen's change")) {
            const SignInSession::Scope scope(session);
            work();
        }
    });
}

// --- Telling the screens ---

void QVChatsManager::onMainThread(std::function<void()> change, const SignInSession& session) {
    session.onMainThread(std::move(change));
}

void QVChatsManager::publishConversationCount() {
    onMainThread([this, count = static_cast<std::int64_t>(conversationsArray_.count())] {
        conversationCount.set(count);
    });
}

void QVChatsManager::publishUnreadTotal(const SignInSession& session) {
    onMainThread([this, total = unreadTotal_] { unReadMsgCount.set(total); }, session);
}

void QVChatsManager::publishOrderChanged() {
    onMainThread([this] { conversationOrderChanged.set(true); });
}

void QVChatsManager::publishOperation(const std::shared_ptr<QVConversation>& conversation, std::int32_t operation) {
    publishFace(*conversation);
    onMainThread([conversation, operation] { conversation->messageOperation.set(operation); });
}

void QVChatsManager::publishReceived(const std::shared_ptr<QVConversation>& conversation,
                                     const SignInSession& session) {
    publishFace(*conversation);
    // One change: whoever redraws the chat at its change finds the total counting the message.
    onMainThread(
        [this, conversation, total = unreadTotal_] {
            unReadMsgCount.set(total);
            conversation->messageOperation.set(QVConversation::kOperationReceived);
        },
        session);
}

void QVChatsManager::publishMessageState(const std::shared_ptr<QVMessage>& message) {
    onMainThread([message] { NotificationCenter::defaultCenter().post(kMessageStateMessage, message); });
}

// --- What screens read ---

QVConversation::Face QVChatsManager::composeFace(const QVConversation& conversation) {
    QVConversation::Face face;
    face.type = conversation.type.value_or(QVConversation::kSingleChat);
    face.fromUser = conversation.fromUser;
    face.fromUserID = idOfUser(conversation.fromUser);
    face.toUserOrGroup = conversation.toUserOrGroup.value_or(0);
    if (const auto& newest = conversation.newestMessage) {
        // Only what a row reads: the message itself may change on the chat queue later.
        auto preview = std::make_shared<QVMessage>();
        preview->content_type = newest->content_type;
        preview->text = newest->text;
        preview->send_time = newest->send_time;
        face.newest = std::move(preview);
    }
    if (const auto& draft = conversation.draftMessage) {
        face.draftText = draft->text.value_or("");
    }
    face.unreadCount = conversation.messages.unreadCount();
    face.cursor = conversation.databaseCurCursor;
    return face;
}

void QVChatsManager::publishFace(QVConversation& conversation) { conversation.publishFace(composeFace(conversation)); }

QVConversation::Face QVChatsManager::faceOf(const QVConversation& conversation) const {
    if (!chatQueue_->isCurrent()) {
        if (QVConversation::Face face = conversation.face(); face.published) {
            return face;
        }
    }
    return onChatQueue([&] { return composeFace(conversation); });
}

// --- The list and the identity of a chat ---

QVChatsManager::ChatIdentity QVChatsManager::identityOf(const QVConversation& conversation) const {
    if (chatQueue_->isCurrent()) {
        return ChatIdentity{conversation.type.value_or(QVConversation::kSingleChat), idOfUser(conversation.fromUser),
                            conversation.toUserOrGroup.value_or(0)};
    }
    const QVConversation::Face face = faceOf(conversation);
    return ChatIdentity{face.type, face.fromUserID, face.toUserOrGroup};
}

std::vector<std::shared_ptr<QVConversation>> QVChatsManager::listedNow() {
    listOpenings();
    return conversationsArray_.allObjects();
}

std::int64_t QVChatsManager::indexOfSameChat(std::int32_t type, std::int64_t from, std::int64_t to) {
    const auto listed = listedNow();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (sameChat(*listed[i], type, from, to)) {
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

std::int64_t QVChatsManager::indexOfSameChat(const QVConversation& probe) {
    return indexOfSameChat(probe.type.value_or(QVConversation::kSingleChat), idOfUser(probe.fromUser),
                           probe.toUserOrGroup.value_or(0));
}

bool QVChatsManager::isSameChat(const QVConversation& a, const QVConversation& b) {
    return sameChat(a, b.type.value_or(QVConversation::kSingleChat), idOfUser(b.fromUser), b.toUserOrGroup.value_or(0));
}

std::int64_t QVChatsManager::getConversationIndex(const QVConversation& probe) {
    return onChatQueue([&] { return indexOfSameChat(probe); });
}

bool QVChatsManager::checkConversationExist(const QVConversation& conversation) {
    if (chatQueue_->isCurrent()) {
        return indexOfSameChat(conversation) >= 0;
    }
    const ChatIdentity identity = identityOf(conversation);
    const std::lock_guard hold(listingMutex_);
    return listedOrOpening(identity) != nullptr;
}

std::shared_ptr<QVConversation> QVChatsManager::getConversation(const QVConversation& probe) {
    return onChatQueue([&]() -> std::shared_ptr<QVConversation> {
        const std::int64_t index = indexOfSameChat(probe);
        return index < 0 ? nullptr : conversationsArray_.objectAtIndex(static_cast<std::size_t>(index));
    });
}

std::shared_ptr<QVConversation> QVChatsManager::insertConversation(std::shared_ptr<QVConversation> conversation) {
    if (!conversation) {
        return nullptr;
    }
    return onChatQueue([&] { return listConversation(std::move(conversation)); });
}

std::shared_ptr<QVConversation> QVChatsManager::listConversation(std::shared_ptr<QVConversation> conversation) {
    std::vector<std::shared_ptr<QVConversation>> added;
    {
        // The look and the addition as one: a screen opening the same chat meanwhile finds it.
        const std::lock_guard hold(listingMutex_);
        added = addOpenings();
        const ChatIdentity identity = identityOf(*conversation);
        const auto listed = conversationsArray_.allObjects();
        const auto same = std::find_if(listed.begin(), listed.end(), [&](const auto& entry) {
            return sameChat(*entry, identity.type, identity.fromUserID, identity.toUserOrGroup);
        });
        if (same != listed.end()) {
            conversation = *same;
        } else {
            publishFace(*conversation);
            conversationsArray_.addObject(conversation);
            added.push_back(conversation);
        }
    }
    storeListed(added);
    return conversation;
}

std::shared_ptr<QVConversation> QVChatsManager::openConversation(std::shared_ptr<QVConversation> conversation) {
    if (!conversation || chatQueue_->isCurrent()) {
        return conversation ? listConversation(std::move(conversation)) : nullptr;
    }
    {
        const std::lock_guard hold(listingMutex_);
        // No one else has it yet: its face is read here.
        const ChatIdentity identity{conversation->type.value_or(QVConversation::kSingleChat),
                                    idOfUser(conversation->fromUser), conversation->toUserOrGroup.value_or(0)};
        if (std::shared_ptr<QVConversation> found = listedOrOpening(identity)) {
            return found;
        }
        publishFace(*conversation);
        openings_.push_back(conversation);
    }
    onChatQueueSoon([this] { listOpenings(); });
    return conversation;
}

void QVChatsManager::listOpenings() {
    std::vector<std::shared_ptr<QVConversation>> added;
    {
        const std::lock_guard hold(listingMutex_);
        added = addOpenings();
    }
    storeListed(added);
}

std::vector<std::shared_ptr<QVConversation>> QVChatsManager::addOpenings() {
    std::vector<std::shared_ptr<QVConversation>> opened = std::exchange(openings_, {});
    for (const auto& conversation : opened) {
        conversationsArray_.addObject(conversation);
    }
    return opened;
}

void QVChatsManager::storeListed(const std::vector<std::shared_ptr<QVConversation>>& added) {
    if (added.empty()) {
        return;
    }
    for (const auto& conversation : added) {
        QVDBManager::sharedInstance().insertConversation(*conversation);
    }
    publishConversationCount();
}

std::shared_ptr<QVConversation> QVChatsManager::listedOrOpening(const ChatIdentity& identity) const {
    const auto matches = [&](const std::shared_ptr<QVConversation>& conversation) {
        const QVConversation::Face face = conversation->face();
        return sameChat(face.type, face.fromUserID, face.toUserOrGroup, identity.type, identity.fromUserID,
                        identity.toUserOrGroup);
    };
    for (const auto& conversation : conversationsArray_.allObjects()) {
        if (matches(conversation)) {
            return conversation;
        }
    }
    const auto opening = std::find_if(openings_.begin(), openings_.end(), matches);
    return opening == openings_.end() ? nullptr : *opening;
}

void QVChatsManager::updateConversation(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        if (const std::int64_t index = indexOfSameChat(*conversation); index >= 0) {
            publishFace(*conversation);
            conversationsArray_.replaceObjectAtIndex(static_cast<std::size_t>(index), conversation);
            QVDBManager::sharedInstance().insertConversation(*conversation);
        }
    });
}

std::shared_ptr<QVConversation> QVChatsManager::getConversationByMsg(const QVMessage& message) {
    return onChatQueue([&]() -> std::shared_ptr<QVConversation> {
        const std::int64_t index = indexOfSameChat(message.type.value_or(QVConversation::kSingleChat),
                                                   idOfUser(message.sender), message.receiver_id.value_or(0));
        if (index >= 0) {
            return conversationsArray_.objectAtIndex(static_cast<std::size_t>(index));
        }
        auto conversation = std::make_shared<QVConversation>();
        conversation->type = message.type;
        // A row needs a user to read back.
        conversation->fromUser = message.sender ? message.sender : std::make_shared<QVUser>();
        conversation->toUserOrGroup = message.receiver_id;
        return insertConversation(conversation);
    });
}

std::shared_ptr<QVConversation> QVChatsManager::getConversationIncludeUser(const QVUser& user) {
    return onChatQueue([&]() -> std::shared_ptr<QVConversation> {
        for (const auto& conversation : listedNow()) {
            if (conversation->type.value_or(QVConversation::kSingleChat) == QVConversation::kSingleChat &&
                (idOfUser(conversation->fromUser) == user.id || conversation->toUserOrGroup == user.id)) {
                return conversation;
            }
        }
        return nullptr;
    });
}

std::shared_ptr<QVConversation> QVChatsManager::getConversationIncludeGroup(const QVGroup& group) {
    return onChatQueue([&]() -> std::shared_ptr<QVConversation> {
        for (const auto& conversation : listedNow()) {
            if (conversation->type == QVConversation::kGroupChat && conversation->toUserOrGroup == group.id) {
                return conversation;
            }
        }
        return nullptr;
    });
}

void QVChatsManager::removeConversation(const std::shared_ptr<QVConversation>& conversation) {
    onChatQueue([&] {
        if (conversation) {
            const std::size_t index = conversationsArray_.indexOfObject(conversation);
            if (index != QMSafeMutableArray<QVConversation>::NSNotFound) {
                conversationsArray_.removeObjectAtIndex(index);
            }
            QVDBManager::sharedInstance().removeConversation(*conversation);
        }
        publishConversationCount();
        recount();
        // After the counts, so a screen that closes on it sees them.
        onMainThread([] { NotificationCenter::defaultCenter().post(kConversationDeleteMessage); });
    });
}

void QVChatsManager::removeConversationIfEmpty(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        if (conversation->messages.empty() && indexOfSameChat(*conversation) >= 0) {
            removeConversation(conversation);
        }
    });
}

// --- Peers, titles and muting ---

std::int64_t QVChatsManager::peerIDOf(const ChatIdentity& identity) {
    return identity.fromUserID == GlobalData::sharedInstance().user()->id ? identity.toUserOrGroup
                                                                          : identity.fromUserID;
}

std::optional<std::string> QVChatsManager::getConversationTitle(const QVConversation& conversation) const {
    const ChatIdentity identity = identityOf(conversation);
    if (identity.type == QVConversation::kGroupChat) {
        const auto group = QVContactsManager::sharedInstance().getChatGroupByID(identity.toUserOrGroup);
        return group ? group->group_name.get() : NSLocalizedString("FRIEND_GROUP");
    }
    const auto record = getConversationTargetFriend(conversation);
    return record ? record->getFriendDisplayName() : std::nullopt;
}

std::optional<std::string> QVChatsManager::getConversationURL(const QVConversation& conversation) const {
    const ChatIdentity identity = identityOf(conversation);
    if (identity.type == QVConversation::kGroupChat) {
        const auto group = QVContactsManager::sharedInstance().getChatGroupByID(identity.toUserOrGroup);
        return group ? group->icon_url.get() : std::nullopt;
    }
    const auto user = getConversationTargetUser(conversation);
    return user ? user->icon_url : std::nullopt;
}

std::shared_ptr<QVFriend> QVChatsManager::getConversationTargetFriend(const QVConversation& conversation) const {
    const ChatIdentity identity = identityOf(conversation);
    if (identity.type != QVConversation::kSingleChat) {
        return nullptr;
    }
    return QVContactsManager::sharedInstance().getFriendByID(peerIDOf(identity));
}

std::shared_ptr<QVUser> QVChatsManager::getConversationTargetUser(const QVConversation& conversation) const {
    const auto record = getConversationTargetFriend(conversation);
    return record ? record->friend_info : nullptr;
}

std::optional<std::int64_t> QVChatsManager::getConversationOutReceive(const QVConversation& conversation) const {
    const ChatIdentity identity = identityOf(conversation);
    switch (identity.type) {
        case QVConversation::kGroupChat:
            return identity.toUserOrGroup;
        case QVConversation::kSingleChat:
            return peerIDOf(identity);
        default:
            return std::nullopt;
    }
}

bool QVChatsManager::mutedChat(const ChatIdentity& identity) const {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    if (identity.type == QVConversation::kGroupChat) {
        const auto group = people.getChatGroupByID(identity.toUserOrGroup);
        const auto membership = group ? group->member_info.get() : nullptr;
        return membership && membership->disturb_mode.value_or(false);
    }
    if (identity.type != QVConversation::kSingleChat) {
        return false;
    }
    const auto record = people.getFriendByID(peerIDOf(identity));
    return record && record->disturb_mode.value_or(false);
}

bool QVChatsManager::getDisturbStateByConversation(const QVConversation& conversation) const {
    return mutedChat(identityOf(conversation));
}

bool QVChatsManager::chatNoDisturbSetting(const QVConversation& conversation) const {
    return mutedChat(identityOf(conversation));
}

// --- Order and authors ---

void QVChatsManager::moveToFront(const std::shared_ptr<QVConversation>& conversation) {
    std::vector<std::shared_ptr<QVConversation>> listed = conversationsArray_.allObjects();
    const auto place = std::find(listed.begin(), listed.end(), conversation);
    if (place != listed.begin() && place != listed.end()) {
        // In one step: a screen looking for the chat meanwhile never misses it.
        std::rotate(listed.begin(), place, place + 1);
        conversationsArray_.replaceAllObjects(std::move(listed));
    }
    publishOrderChanged();
}

void QVChatsManager::updateConversationOrder(const std::shared_ptr<QVConversation>& conversation) {
    onChatQueue([&] { moveToFront(conversation); });
}

void QVChatsManager::resetConversationOrder() {
    onChatQueue([&] {
        std::vector<std::shared_ptr<QVConversation>> ordered = conversationsArray_.allObjects();
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            // A chat with no key sorts after every chat with one.
            return orderKeyOf(*a) > orderKeyOf(*b);
        });
        conversationsArray_.replaceAllObjects(std::move(ordered));
        publishOrderChanged();
    });
}

void QVChatsManager::updateMessageAuthorAsyncWithUser(const QVUser& user) {
    onChatQueue([&] {
        QVDBManager& database = QVDBManager::sharedInstance();
        for (const auto& conversation : conversationsArray_.allObjects()) {
            bool changed = false;
            if (conversation->type.value_or(QVConversation::kSingleChat) == QVConversation::kSingleChat &&
                idOfUser(conversation->fromUser) == user.id) {
                conversation->fromUser->copyUser(user);
                changed = true;
            }
            for (const auto& message : conversation->messages) {
                if (message->sender && message->sender->id == user.id) {
                    message->sender->copyUser(user);
                    changed = true;
                }
            }
            if (changed) {
                database.updateConversation(*conversation);
            }
        }
    });
}

// --- Clean-up ---

void QVChatsManager::clean() {
    // Nothing the client reports from now on is handled, and receiving has stopped with the
    // sign-in (the drain's next message is dropped in its turn), before the list goes.
    stopGeTui();
    onChatQueue([&] {
        {
            const std::lock_guard hold(listingMutex_);
            openings_.clear();
            conversationsArray_.removeAllObjects();
        }
        unreadTotal_ = 0;
        resentLeftSending_.clear();
        sendLines_.clear();
        knownMessages_.forget();
        rowsToRewrite_.clear();
        drainRunning_ = false;
        nextDrain_.reset();
        registrationsAwaited_ = 0;
        // What the inbox held back stays in it for the user's next sign-in.
        inboxTaking_.forget();
        // The logout stored them; whatever came after goes with the sign-in.
        const std::lock_guard drafts(draftsMutex_);
        draftsOnTheirWay_.clear();
    });
    // Told whatever the sign-in: this is the logout itself.
    auto reset = [this] {
        conversationCount.set(0);
        unReadMsgCount.set(0);
    };
    if (DispatchQueue::main().isCurrent()) {
        reset();
    } else {
        DispatchQueue::main().async(reset);
    }
    unregisterClientID();
}

}  // namespace quelto
