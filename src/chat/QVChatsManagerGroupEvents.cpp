// Group events of the push service: the people manager's cached groups and members change,
// and an event carried by a chat message also writes its alert line into the group's chat,
// under the carrier's id so a second delivery writes nothing. Main thread.

#include <nlohmann/json.hpp>

#include "chat/PushEventData.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/LocalizedFormat.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/QVApplyGroup.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/QVGroupApplicationResponse.h"
#include "groups/QVGroupApply.h"
#include "groups/QVGroupDeleteResponse.h"
#include "groups/QVGroupMember.h"
#include "groups/QVGroupModificationResponse.h"
#include "groups/QVGroupTransferResponse.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

// The group detail's meta.code for a viewer who is not a member.
constexpr std::int32_t kGroupNotMemberCode = 2050001;

bool isMe(const std::shared_ptr<QVUser>& user) {
    return user && user->id == GlobalData::sharedInstance().user()->id;
}

bool isMe(const std::shared_ptr<QVGroupMember>& member) { return member && isMe(member->user); }

std::string memberName(const std::shared_ptr<QVGroupMember>& member) {
    return member ? member->getMemberDisplayName().value_or("") : "";
}

// "you" for the signed-in user, else the member's name.
std::string actorName(const std::shared_ptr<QVGroupMember>& member) {
    return isMe(member) ? NSLocalizedString("CHAT_GROUP_ALERT_YOU_UP") : memberName(member);
}

std::string nicknameOf(const std::shared_ptr<QVGroupMember>& member) {
    return member && member->user ? member->user->nickname.value_or("") : "";
}

std::shared_ptr<QVUser> userOf(const std::shared_ptr<QVGroupMember>& member) {
    return member ? member->user : nullptr;
}

// The cached group of the event's group, cached first when it was not.
std::shared_ptr<QVGroup> cachedGroupOf(const std::shared_ptr<QVGroup>& eventGroup) {
    if (!eventGroup) {
        return nullptr;
    }
    QVContactsManager& people = QVContactsManager::sharedInstance();
    if (auto cached = people.getChatGroupByID(eventGroup->id)) {
        return cached;
    }
    people.insertChatGroup(eventGroup);
    return people.getChatGroupByID(eventGroup->id);
}

// Counted only the first time the event runs: again, it only makes sure the group's badge is there.
void recordApplication(const std::shared_ptr<QVGroup>& group, bool firstRun) {
    if (!group) {
        return;
    }
    auto apply = std::make_shared<QVGroupApply>();
    apply->group = group;
    QVContactsManager::sharedInstance().updatePendingApplicationAtom(apply, firstRun);
}

}  // namespace

void QVChatsManager::handleGroupByAction(std::int32_t action, const nlohmann::json* data,
                                         const std::optional<std::string>& msgID, bool firstRun) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    switch (action) {
        case 1:
        case 7:
            if (auto group = readPushEventData<QVGroup>(data)) {
                people.insertChatGroup(group);
                if (auto cached = people.getChatGroupByID(group->id); cached && action == 1) {
                    people.requestChatsGroupsMembersFromServer(cached, {});
                }
            }
            return;
        case 6:
            if (auto event = readPushEventData<QVGroupDeleteResponse>(data); event && event->group) {
                confirmGroupLeft(event->group);
            }
            return;
        case 9:
            if (auto event = readPushEventData<QVApplyGroup>(data)) {
                recordApplication(event->group, firstRun);
            }
            return;
        case 11: {
            auto event = readPushEventData<QVGroupTransferResponse>(data);
            const auto group = event ? cachedGroupOf(event->group) : nullptr;
            if (!group) {
                return;
            }
            // The roles changed on the server: its list of the members says who is who now.
            people.requestChatsGroupDetailFromServer(*group, {});
            people.requestChatsGroupsMembersFromServer(group, {});
            if (msgID) {
                generateTransferGroupOwner(*group, *event, *msgID);
            }
            return;
        }
        case 13:
            if (auto event = readPushEventData<QVGroupApplicationResponse>(data); event && event->request) {
                recordApplication(event->request->group, firstRun);
            }
            return;
        case 2:
        case 3:
        case 4:
        case 5:
        case 14:
            break;
        default:
            return;
    }
    auto event = readPushEventData<QVGroupModificationResponse>(data);
    if (!event || !event->group) {
        return;
    }
    if (action == 3 && isMe(event->member)) {
        confirmGroupLeft(event->group);
        return;
    }
    const std::shared_ptr<QVGroup> group = cachedGroupOf(event->group);
    if (!group) {
        return;
    }
    switch (action) {
        case 2:
            for (const auto& member : event->members) {
                people.insertMembers({member}, group);
            }
            if (msgID) {
                generateAddMembersToGroupMessage(*group, *event, *msgID);
            }
            return;
        case 3:
        case 4:
            if (event->member) {
                people.deleteMember(*event->member, group);
            }
            if (msgID) {
                action == 3 ? generateRemoveMemberFromGroupMessage(*group, *event, *msgID)
                            : generateMemberQuitFromGroupMessage(*group, *event, *msgID);
            }
            return;
        case 5:
        case 14:
            if (event->member) {
                people.insertMembers({event->member}, group);
            }
            if (msgID && action == 5) {
                generateMemberApplyFromGroupMessage(*group, *event, *msgID);
            }
            return;
        default:
            return;
    }
}

// --- Confirming that the user is out of a group ---

void QVChatsManager::confirmGroupLeft(const std::shared_ptr<QVGroup>& group) {
    const auto notMember = [](std::int32_t code) { return code == kGroupNotMemberCode; };
    RestCall<QVGroupResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/group/" + std::to_string(group->id) + "/"),
                    .networkCheck = NetworkCheck::Silent,
                    .successCodes = [notMember](std::int32_t code) {
                        return RestRule::isSuccessCode(code) || notMember(code);
                    },
                    .errorSuccessCodes = notMember},
        .completion =
            [group, notMember](const RestCall<QVGroupResponse>::Result& result) {
                const bool gone = result.httpFailure && result.httpStatus == 404;
                if (gone || (result.success && notMember(result.code))) {
                    deleteGroupWithChat(*group);
                    return;
                }
                debugLog("group removal not confirmed by the server; kept");
            },
    }.send();
}

void QVChatsManager::deleteGroupWithChat(const QVGroup& group) {
    QVContactsManager::sharedInstance().deleteChatGroup(group);
    QVChatsManager& chats = sharedInstance();
    if (auto conversation = chats.getConversationIncludeGroup(group)) {
        chats.removeConversation(conversation);
    }
}

// --- Alert lines ---

void QVChatsManager::writeGroupAlert(const QVGroup& group, const std::string& text,
                                     const std::shared_ptr<QVUser>& sender, const std::string& msgID) {
    const std::shared_ptr<QVMessage> message = QVMessage::generateAlertMessage(text);
    message->type = 1;
    message->sender = sender ? std::make_shared<QVUser>(*sender) : nullptr;
    message->receiver_id = group.id;
    message->msg_id = msgID;
    receiveMessage(message);
}

void QVChatsManager::generateAddMembersToGroupMessage(const QVGroup& group, const QVGroupModificationResponse& event,
                                                      const std::string& msgID) {
    std::string added;
    for (const auto& member : event.members) {
        if (!isMe(member)) {
            added += (added.empty() ? "" : ",") + memberName(member);
        }
    }
    writeGroupAlert(group,
                    LocalizedFormat::string("CHAT_GROUP_ALERT_ADD_MEMBERS", {actorName(event.inviter), added}),
                    userOf(event.inviter), msgID);
}

void QVChatsManager::generateRemoveMemberFromGroupMessage(const QVGroup& group,
                                                          const QVGroupModificationResponse& event,
                                                          const std::string& msgID) {
    // Whoever removed the member, an administrator too; the owner when the event names nobody.
    std::shared_ptr<QVGroupMember> remover = event.inviter;
    if (!remover && group.owner) {
        remover = QVContactsManager::sharedInstance().getMemberByUserID(group.owner->id, group);
        if (!remover) {
            remover = std::make_shared<QVGroupMember>();
            remover->user = group.owner;
        }
    }
    writeGroupAlert(group,
                    LocalizedFormat::string("CHAT_GROUP_ALERT_REMOVE_MEMBER",
                                            {actorName(remover), memberName(event.member)}),
                    userOf(event.inviter), msgID);
}

void QVChatsManager::generateMemberQuitFromGroupMessage(const QVGroup& group,
                                                        const QVGroupModificationResponse& event,
                                                        const std::string& msgID) {
    if (!isMe(event.member)) {
        writeGroupAlert(group, LocalizedFormat::string("CHAT_GROUP_ALERT_QUIT", {memberName(event.member)}),
                        userOf(event.member), msgID);
    }
}

void QVChatsManager::generateMemberApplyFromGroupMessage(const QVGroup& group,
                                                         const QVGroupModificationResponse& event,
                                                         const std::string& msgID) {
    if (!isMe(event.member)) {
        writeGroupAlert(group, LocalizedFormat::string("CHAT_GROUP_ALERT_APPLE", {memberName(event.member)}),
                        userOf(event.member), msgID);
    }
}

void QVChatsManager::generateTransferGroupOwner(const QVGroup& group, const QVGroupTransferResponse& event,
                                                const std::string& msgID) {
    writeGroupAlert(group,
                    LocalizedFormat::string("CHAT_GROUP_ALERT_TRANSFER_OWNER",
                                            {nicknameOf(event.old_owner), nicknameOf(event.owner)}),
                    userOf(event.owner), msgID);
}

}  // namespace quelto
