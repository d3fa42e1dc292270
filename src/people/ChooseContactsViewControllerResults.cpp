// What the contact picker's done button does with the choice, mode by mode: open or create a
// single chat or a new group chat (0 and 4), return the chosen friends (1), invite friends and
// groups to an activity (2), forward a message to each chosen friend (3).

#include <nlohmann/json.hpp>

#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "groups/QVGroup.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// A record without friend_info gives 0 instead of a null dereference, so the loops below can build
// their id lists without testing each record.
std::int64_t userIDOf(const QVFriend& record) { return record.friend_info ? record.friend_info->id : 0; }

// The toast of an invitation's answer code.
const char* invitationRefusalKey(std::int32_t code) {
    // A code without a case of its own ends in the general failure key: 2010004 does, and so does
    // 0, which saveInviteFriendsAction passes on purpose when the HTTP exchange itself failed.
    switch (code) {
        case 2010001:
            return "PUBLIC_ATOM_ACTIVITY_ALREADY_APPLIED";
        case 2010002:
            return "PUBLIC_ATOM_ACTIVITY_MAX_COUNT";
        case 2010003:
            return "PUBLIC_ATOM_NOT_ACTIVITY_MEMBER";
        case 2010005:
            return "PUBLIC_ATOM_ACTIVITY_DEADLINE";
        case 2010006:
            return "PUBLIC_ATOM_ACTIVITY_CANCEL";
        default:
            return "PUBLIC_ATOM_INVITE_FAILED";
    }
}

// Takes a key of the string table, not display text; the lookup happens here.
void showPickerToast(const char* key) { QVUtils::showAlert(std::nullopt, NSLocalizedString(key)); }

}  // namespace

// A mode without a case does nothing, so a new mode needs its branch here before the done button
// has an effect.
void ChooseContactsViewController::saveAction() {
    switch (contactMode) {
        case kModeChat:
        case kModeShare:
            saveChatAction();
            break;
        case kModeReturnFriends:
            saveGroupAction();
            break;
        case kModeInvite:
            saveInviteFriendsAction();
            break;
        case kModeForward:
            saveForwardMessageAction();
            break;
        default:
            break;
    }
}

// Returns a new list, the chosen friends first and the preselected ones that can't be unticked
// after them; the selection itself stays as it is. The order matters, because groupNameOf builds
// the group's name from the front of this list and cuts the end.
std::vector<std::shared_ptr<QVFriend>> ChooseContactsViewController::chatMembers() const {
    std::vector<std::shared_ptr<QVFriend>> members = selcectFriendsArray_;
    if (unCancelableSelectFriendsArray_) {
        members.insert(members.end(), unCancelableSelectFriendsArray_->begin(), unCancelableSelectFriendsArray_->end());
    }
    return members;
}

// --- Modes 0 and 4 ---

void ChooseContactsViewController::saveChatAction() {
    // The fixed members count too: one chosen friend and one fixed member make two and lead to a
    // group, while a single fixed member with nobody chosen opens a single chat.
    const auto members = chatMembers();
    if (members.empty()) {
        showPickerToast("CHAT_NOT_SELECT_FRIEND");
        return;
    }
    if (members.size() > 1) {
        createChatGroup(members);
        return;
    }
    // Exactly one member is left here, since none and several have both returned above, so front()
    // is valid.
    const auto conversation = ConversationViewController::chatWithUser(userIDOf(*members.front()));
    if (chooseConversationHandle) {
        chooseConversationHandle(conversation);
    }
}

// Joins the display names with commas in member order. A missing name adds an empty text but keeps
// its comma: "Ann", no name and "Bo" give "Ann,,Bo" before the cut.
std::string ChooseContactsViewController::groupNameOf(const std::vector<std::shared_ptr<QVFriend>>& members) {
    std::string name;
    for (std::size_t index = 0; index < members.size(); ++index) {
        name += (index == 0 ? "" : ",") + members[index]->getFriendDisplayName().value_or("");
    }
    // Names may hold emoji: the cut never leaves half of one.
    return UTF16::prefix(name, kGroupNameMaxLength);
}

void ChooseContactsViewController::createChatGroup(const std::vector<std::shared_ptr<QVFriend>>& members) {
    // Asked before the waiting view appears, so this return leaves nothing to take down. The
    // request below carries NetworkCheck::None because the question has been settled here.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    nlohmann::json memberIDs = nlohmann::json::array();
    for (const auto& record : members) {
        memberIDs.push_back(userIDOf(*record));
    }
    // The field types differ on purpose of the wire format: group_type goes out as the string "0",
    // members as an array of numbers and apply_mode as a boolean.
    RestCall<QVGroupResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/group/"),
                    .parameters = {{"group_type", "0"},
                                   {"group_name", groupNameOf(members)},
                                   {"members", std::move(memberIDs)},
                                   {"apply_mode", true}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVGroupResponse>::Result& result) {
                // The completion holds the picker weakly, so a slow answer doesn't keep a closed
                // picker alive; the lock then holds it until the handler ends.
                const auto self = weak.lock();
                if (!self) {
                    debugLog("a group chat was made after its picker went: not opened");
                    return;
                }
                // Null in three cases that share the failure path below: the call failed, it
                // succeeded without a response, or the response carries no group.
                const auto group = result.success && result.response ? result.response->data : nullptr;
                if (!group) {
                    self->hideWaittingView();
                    showPickerToast("CHAT_CREATE_GROUP_FAIL");
                    return;
                }
                self->handleCreateChatGroupSucceed(group);
            },
    }
        .send();
}

void ChooseContactsViewController::handleCreateChatGroupSucceed(const std::shared_ptr<QVGroup>& group) {
    // The insertion has to come before the lookup, which could not find a new group otherwise.
    QVContactsManager::sharedInstance().insertChatGroup(group);
    // The cached group, which the insertion may have merged the answer into.
    const auto cached = QVContactsManager::sharedInstance().getChatGroupByID(group->id);
    // Falls back to the answered group when the cache gives nothing for its id, so the chat opens
    // either way.
    const auto conversation = ConversationViewController::chatWithGroup((cached ? cached : group)->id);
    if (chooseConversationHandle) {
        chooseConversationHandle(conversation);
    }
}

// --- Mode 1 ---

void ChooseContactsViewController::saveGroupAction() {
    // Hands over the ticked friends alone, without the fixed ones that chatMembers adds, and an
    // empty choice is passed on as well. The handler runs before cancelAction, while the picker is
    // still in place.
    if (chooseFriendsHandle) {
        chooseFriendsHandle(selcectFriendsArray_);
    }
    cancelAction();
}

// --- Mode 2 ---

void ChooseContactsViewController::saveInviteFriendsAction() {
    // Folds a null group list and an empty one into a single flag; where it is true, the list can
    // be dereferenced.
    const bool groupsChosen = inviteGroupsArray_ && !inviteGroupsArray_->empty();
    if (selcectFriendsArray_.empty() && !groupsChosen) {
        showPickerToast("CHAT_INVITE_NO_SELECT_FRIEND_OR_GROUP");
        return;
    }
    // Without an activity the network is not even asked about, and the id used in the URL below
    // would have nothing to come from.
    if (!inviteActivity || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    nlohmann::json body = nlohmann::json::object();
    // Each key is present only when it has entries: two friends and no group send "user_ids" with
    // two ids and no "groups" at all.
    if (!selcectFriendsArray_.empty()) {
        body["user_ids"] = nlohmann::json::array();
        for (const auto& record : selcectFriendsArray_) {
            body["user_ids"].push_back(userIDOf(*record));
        }
    }
    if (groupsChosen) {
        body["groups"] = nlohmann::json::array();
        for (const auto& group : *inviteGroupsArray_) {
            body["groups"].push_back(group->id);
        }
    }
    // For an activity with id 42 the path is "/activity/42/member/".
    RestCall<QVFriendOperationResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/activity/" + std::to_string(inviteActivity->id) + "/member/"),
                    .parameters = std::move(body),
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVFriendOperationResponse>::Result& result) {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // Taken down before the outcome is looked at, so that success and refusal both end
                // the wait.
                self->hideWaittingView();
                if (result.success) {
                    showPickerToast("PUBLIC_ATOM_INVITE_SUCCEED");
                    self->cancelAction();
                    return;
                }
                // A refusal answered in a readable body says why; anything else failed.
                showPickerToast(invitationRefusalKey(result.httpFailure ? 0 : result.code));
            },
    }
        .send();
}

// --- Mode 3 ---

std::shared_ptr<ChooseContactsViewController> ChooseContactsViewController::forwardChooser(
    std::shared_ptr<QVMessage> message) {
    // The message is kept in the picker until the done button runs saveForwardMessageAction; the
    // header is switched on for this use.
    auto picker = std::make_shared<ChooseContactsViewController>();
    picker->contactMode = kModeForward;
    picker->needShowHeader = true;
    picker->forwardMessage = std::move(message);
    return picker;
}

void ChooseContactsViewController::saveForwardMessageAction() {
    if (selcectFriendsArray_.empty()) {
        showPickerToast("CHAT_NOT_SELECT_FRIEND");
        return;
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    for (const auto& record : selcectFriendsArray_) {
        const auto conversation = ConversationViewController::chatWithUser(userIDOf(*record));
        // A null message skips the sending alone: the conversations are still obtained and the
        // notification below is still posted.
        if (forwardMessage) {
            chats.forwardMessage(forwardMessage, conversation);
        }
    }
    // Posted once after the loop, however many friends were chosen; the empty choice returned
    // earlier and posts nothing.
    NotificationCenter::defaultCenter().post(kForwardFriendMessage);
}

}  // namespace quelto
