#pragma once
// The people manager: the signed-in user's friends, requests, groups and official accounts,
// with the observable counters behind the red points.
//
// Threads: every change of the caches runs on the main thread, where the screens read the
// lists and the records, so a merge never writes into a friend or a user that a screen is
// reading, and a compound change (look up, then change) never interleaves with another. A
// change asked for on another thread (an answer on the REST callback queue, a push event on
// the chat queue) is posted there, in order, and dropped if the sign-in it belongs to (the
// request's, for an answer) has ended by then. The lists stay lock-guarded, so reading a snapshot of one (allObjects,
// the published section lists) is safe from any thread; the records themselves are read on
// the main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ListCompletion.h"
#include "core/QMSafeMutableArray.h"
#include "foundation/Observable.h"
#include "people/DeferredFriendSortSections.h"
#include "people/FriendSortSection.h"

namespace quelto {

class QVFriend;
class QVGroup;
class QVGroupApplication;
class QVGroupApply;
class QVGroupMember;
class QVPage;
class QVPublishAtom;
class QVSetting;
class QVUser;

class QVContactsManager : public std::enable_shared_from_this<QVContactsManager> {
public:
    using Completion = std::function<void(bool success)>;
    using FriendSections = FriendSortSections<QVFriend>;
    using OfficialAccountSections = FriendSortSections<QVUser>;

    // Posted, with no object, when details of friends changed (names, aliases, avatars).
    static constexpr const char* kFriendInfoUpdateMessage = "_FRIEND_INFO_UPDATE_MSG_";

    static QVContactsManager& sharedInstance();

    // Counters; every set tells the observers, on the setting thread.
    Observable<std::int64_t> friendCount{0};
    Observable<std::int64_t> pendingFriendCount{0};
    Observable<std::int64_t> groupsCount{0};
    Observable<std::int64_t> officialAccountsCount{0};
    Observable<std::int64_t> pendingApplicationCount{0};
    Observable<std::int64_t> recommendPublicAccountCount{0};

    void setRecommendPublicAccountCount(std::int64_t count) { recommendPublicAccountCount.set(count); }

    // Empties every list and zeroes the counters but the recommended accounts'; the database
    // rows stay for the next sign-in.
    void clean();

    // What the user's database holds, in its order, without merging or writing back. Each
    // replaces its list, so opening another user's database shows none of the last user's.
    void importFriendsFromDB(const std::vector<std::shared_ptr<QVFriend>>& friends);
    void importOfficialAccountsFromDB(const std::vector<std::shared_ptr<QVUser>>& accounts);
    void importChatGroupFromDB(const std::vector<std::shared_ptr<QVGroup>>& groups);
    void importApplicationFromDB(const std::vector<std::shared_ptr<QVGroupApply>>& applications);

    // --- The friend list ---

    // Walks `friends` from last to first: a cached record of the same id takes the incoming
    // values in place (it stays the same object); a new one is appended, in place of (and with
    // the row of) a cached record of the same person, so a person is listed once. Each is
    // stored.
    void addFriendsAtom(std::vector<std::shared_ptr<QVFriend>> friends);
    // Removes, with their rows, the cached records the server's full list no longer holds.
    void cleanFriends(std::vector<std::shared_ptr<QVFriend>> serverFriends);
    // The merge of one record, then the friend-changed broadcast for its user.
    void insertFriend(std::shared_ptr<QVFriend> record);
    // Removes the record of that id with its row, and the one-to-one chat with its user.
    void deleteFriend(std::shared_ptr<QVFriend> record);
    // A friend's changed profile, merged into the friend's user; then the broadcast.
    void updateFriendInfoByUser(std::shared_ptr<QVUser> user);
    // "_FRIEND_INFO_UPDATE_MSG_", then the chats, likes and comments that show the user.
    void updateDataWhenFriendInfoUpdate(const QVUser& user);

    std::vector<std::shared_ptr<QVFriend>> friends() const { return friendsArray_.allObjects(); }
    // The record at `index` of the friend list, or null.
    std::shared_ptr<QVFriend> getFriend(std::size_t index) const;
    // The first friend record whose user has this id, or null.
    std::shared_ptr<QVFriend> getFriendByID(std::int64_t userID) const;
    // Every friend record by its user's id (the first one where ids repeat): for a whole
    // list's names, where a lookup per row would walk the friend list each time.
    using FriendsByID = std::unordered_map<std::int64_t, std::shared_ptr<QVFriend>>;
    FriendsByID friendsByID() const;
    bool checkUserIsMyFriend(const QVUser& user) const;

    // The friends in letter sections, as last published; never null. The sections are worked
    // out at the first read after a change, on the reading thread.
    std::shared_ptr<const FriendSections> getSortFriends() const {
        return sortFriends_.load()->sections();
    }
    // The friends as the local search walks them: in section order, by the names the
    // sections were made with; never null. Any thread may walk it.
    std::shared_ptr<const QVPeopleSearchList<QVFriend>> getSearchFriends() const {
        return sortFriends_.load()->searchList();
    }
    // Rebuilds the sections and sets friendCount (after an alias changed).
    void reloadSortFriends();
    void sortFriendsList();

    // --- Friends and friend requests over REST ---

    // The accepted friends: prunes, then merges.
    void requestFriendsFromServer(ListCompletion completion = {});
    // Both request lists; the completion runs once per answer (once without network).
    void requestFriendsPendingFromServer(ListCompletion completion = {});
    void inviteFriendToServer(std::shared_ptr<QVUser> user, std::string comment,
                              Completion completion = {});
    void approveFriendToServer(std::shared_ptr<QVFriend> request, Completion completion = {});
    void requestDeleteFriendFromserver(std::shared_ptr<QVUser> user, Completion completion = {});

    // --- Friend requests (memory only) ---

    // Merges by record id, walking `requests` from last to first; new ones go first when
    // `orderAsc`, else last. Then incoming requests before outgoing ones.
    void addPendingFriendsAtom(std::vector<std::shared_ptr<QVFriend>> requests, bool orderAsc);
    // Removes the request of that record's user.
    void updatePendingFriendsAtom(std::shared_ptr<QVFriend> record);
    std::vector<std::shared_ptr<QVFriend>> getPendingFriends() const {
        return pendingFriendsArray_.allObjects();
    }
    // The incoming requests.
    std::int64_t getPendingFriendsCount() const;
    std::shared_ptr<QVFriend> getPendingFriendFromUser(const QVUser& user) const;

    // --- Group-application badges ---

    // One more unseen application for the badge's group (in memory), or a new stored badge. Not
    // `counted` (the same application come again): the badge is only made when missing.
    void updatePendingApplicationAtom(std::shared_ptr<QVGroupApply> apply, bool counted = true);
    void deletePendingApplicationAtom(std::shared_ptr<QVGroup> group);
    void deletePendingApplications();
    std::vector<std::shared_ptr<QVGroupApply>> getPendingApplications() const {
        return pendingApplicationArray_.allObjects();
    }
    // The badges with at least one unseen application.
    std::int64_t getPendingApplyCount() const;

    // --- Official accounts ---

    std::vector<std::shared_ptr<QVUser>> getOfficialAccounts() const {
        return officialAccountsArray_.allObjects();
    }
    // Never null.
    std::shared_ptr<const OfficialAccountSections> getSortOfficialAccounts() const {
        return sortOfficialAccounts_.load()->sections();
    }
    // The followed accounts as the local search walks them, by nickname, in section order.
    std::shared_ptr<const QVPeopleSearchList<QVUser>> getSearchOfficialAccounts() const {
        return sortOfficialAccounts_.load()->searchList();
    }
    bool checkFriendIsOfficialAccount(const QVFriend& record) const;
    void sortOfficialAccountsList();
    // Walks `accounts` from last to first: a followed account of the same id takes the values
    // in place, a new one is appended; each is stored.
    void insertOfficialAccounts(std::vector<std::shared_ptr<QVUser>> accounts);
    void removeOfficialAccount(std::shared_ptr<QVUser> account);
    // The followed list; adds and updates, never removes.
    void requestOfficialAccountFromServer(ListCompletion completion = {});
    void requestFollowOfficialAccountToServer(std::shared_ptr<QVUser> account,
                                              Completion completion = {});
    void requestUnFollowOfficialAccountFromServer(std::shared_ptr<QVUser> account,
                                                  Completion completion = {});

    // --- Chat groups ---

    std::vector<std::shared_ptr<QVGroup>> chatGroups() const { return chatGroupsArray_.allObjects(); }

    // ---- Chat groups and their members: the store (QVContactsManagerGroups.cpp) ----
    // Groups match by id and members by member_id, both 64-bit. Each group is one row of the
    // user's database, its members included, rewritten after every change. Answers, push
    // events and screens call these from any thread; the changes run on the main thread, like
    // every change of the manager, where screens read the groups and members. The group's
    // member list stays lock-guarded, so a snapshot of it may be read anywhere.

    // New groups go to the front in the list's order; cached ones are merged in place.
    void addGroupsAtom(const std::vector<std::shared_ptr<QVGroup>>& groups);
    void insertChatGroup(const std::shared_ptr<QVGroup>& group);
    // Drops every cached group that the server's whole list no longer has.
    void cleanChatGroups(const std::vector<std::shared_ptr<QVGroup>>& groups);
    // Also removes the group's conversation.
    void deleteChatGroup(const QVGroup& group);
    std::shared_ptr<QVGroup> getChatGroupByID(std::int64_t groupID) const;
    std::shared_ptr<QVGroupMember> getMemberOfMeInGroup(const QVGroup& group) const;
    std::shared_ptr<QVGroupMember> getMember(std::int64_t memberID, const QVGroup& group) const;
    std::shared_ptr<QVGroupMember> getMemberByUserID(std::int64_t userID,
                                                     const QVGroup& group) const;
    // Keeps active members (status 0) only: merged into the cached record, or appended.
    void insertMember(const std::shared_ptr<QVGroupMember>& member,
                      const std::shared_ptr<QVGroup>& group);
    void insertMembers(const std::vector<std::shared_ptr<QVGroupMember>>& members,
                       const std::shared_ptr<QVGroup>& group);
    // Deletes every cached member that the server's whole list no longer has.
    void removeUnExistMember(const std::vector<std::shared_ptr<QVGroupMember>>& members,
                             const std::shared_ptr<QVGroup>& group);
    void deleteMembers(const std::vector<std::shared_ptr<QVGroupMember>>& members,
                       const std::shared_ptr<QVGroup>& group);
    void deleteMember(const QVGroupMember& member, const std::shared_ptr<QVGroup>& group);
    // Puts `member` in the place of the cached record with its member_id.
    void updateMember(const std::shared_ptr<QVGroupMember>& member,
                      const std::shared_ptr<QVGroup>& group);
    // The group's join-application badge, or null.
    std::shared_ptr<QVGroupApply> getApplyedGroup(const QVGroup& group) const;

    // ---- Chat groups over REST (QVContactsManagerGroupRequests.cpp) ----
    // Completions run on the main thread after the store has changed; without network the
    // checked ones fail at once on the calling thread. Any handler may be empty.
    using GroupResult = std::function<void(bool success)>;
    // The answer's group and meta.code (0 when none was read).
    using GroupDetailResult =
        std::function<void(bool success, std::shared_ptr<QVGroup> group, std::int32_t code)>;
    using GroupCodeResult = std::function<void(bool success, std::int32_t code)>;

    void requestChatsGroupsFromServer(ListCompletion result);
    // A viewer who is not a member (2050001) succeeds with the group, which is not cached.
    void requestGroupDetailFromServer(const QVGroup& group, GroupDetailResult result);
    void requestChatsGroupDetailFromServer(const QVGroup& group, GroupResult result);
    // Sends the caller's fields unchanged ("group_name", "description", "apply_mode", ...).
    void requestUpdateGroup(const QVGroup& group, const nlohmann::json& parameters,
                            GroupResult result);
    // Never raises the token-expiry broadcast.
    void requestLogoutGroup(const QVGroup& group, GroupDetailResult result);
    void requestTransferGroup(const QVGroup& group, const QVGroupMember& newOwner,
                              GroupResult result);
    // Succeeds on the service's yes only; a refusal reports its code (2050002 to 2050004), a
    // failure without an answer 0.
    void requestApplyForGroup(const QVGroup& group, const std::string& applyInfo,
                              GroupCodeResult result);
    void requestCommentApply(const QVGroupApplication& application, const std::string& comment,
                             GroupResult result);
    // The new member joins the cached group of that id; none is stored when it is not cached.
    void requestApproveGroupApply(const std::shared_ptr<QVGroup>& group, const QVUser& newMember,
                                  GroupResult result);

    // ---- Group members over REST (QVContactsManagerMembers.cpp) ----
    // These change the group object passed in (the cached one, as callers pass it), on the main
    // thread, before the completion runs.
    // The page and the group's whole member count; (false, null, -1) on failure.
    using MemberPageResult =
        std::function<void(bool success, std::shared_ptr<QVPage> page, std::int64_t count)>;
    static constexpr std::int64_t kMemberPageSize = 16;

    void requestChatsGroupsMembersInPageFromServer(const std::shared_ptr<QVGroup>& group,
                                                   MemberPageResult result);
    // Follows the previous page's `next`; a page without one has no successor.
    void requestNextPageChatsGroupMembersInPageFromServer(const std::shared_ptr<QVGroup>& group,
                                                          const QVPage& page,
                                                          MemberPageResult result);
    void requestChatsGroupsMemberByPage(const std::shared_ptr<QVGroup>& group,
                                        const std::string& url, MemberPageResult result);
    // The whole list: members the server no longer lists are dropped.
    void requestChatsGroupsMembersFromServer(const std::shared_ptr<QVGroup>& group,
                                             ListCompletion result);
    // A member already gone (404) counts as removed.
    void requestDeleteMembers(const std::vector<std::shared_ptr<QVGroupMember>>& members,
                              const std::shared_ptr<QVGroup>& group, GroupResult result);
    void requestDeleteMember(const std::shared_ptr<QVGroupMember>& member,
                             const std::shared_ptr<QVGroup>& group, GroupResult result);
    // The member changes: the new value is sent and written into the record only once the
    // server has accepted it, so a refused change leaves the shared record as it was. A mute
    // answered with meta.code 404 is kept, as accepted.
    void requestUpdateMemberAdmin(const std::shared_ptr<QVGroupMember>& member,
                                  const std::shared_ptr<QVGroup>& group, std::int32_t groupRole,
                                  GroupResult result);
    void requestUpdateMemberDisturbMode(const std::shared_ptr<QVGroupMember>& member,
                                        const std::shared_ptr<QVGroup>& group, bool disturbMode,
                                        GroupResult result);
    void requestUpdateMember(const std::shared_ptr<QVGroupMember>& member,
                             const std::shared_ptr<QVGroup>& group, const std::string& alias,
                             GroupResult result);
    // Raises member_count by the number of friends asked for.
    void requestAddFriends(const std::vector<std::shared_ptr<QVFriend>>& friends,
                           const std::shared_ptr<QVGroup>& group, GroupResult result);

    // ---- Friend (permission) groups (QVContactsManagerFriendGroups.cpp) ----
    // The audiences a post can be shown to; kept in memory only, in the server's order.
    void requestFriendsGroupFromServer(GroupResult result);
    // Names the built-in "friends", "private" and "public" groups and marks them exclusive.
    void addFriendGroupsAtom(const std::vector<std::shared_ptr<QVGroup>>& groups);
    std::vector<std::shared_ptr<QVGroup>> getFriendsGroups() const {
        return friendGroupsArray_.allObjects();
    }
    std::shared_ptr<QVGroup> getGroupByID(std::int64_t groupID) const;
    // The name of the post's first exclusive group, else the text for chosen friend groups.
    std::string getPermissionString(const QVPublishAtom& atom) const;

    // ---- Message settings and no-disturb (QVContactsManagerSettings.cpp) ----
    // The settings live on the signed-in user; a change never raises the token-expiry broadcast.
    void requestSettingFromServer(GroupResult result);
    // Copies the server's settings onto the signed-in user and saves the sign-in state.
    void saveSetting(const QVSetting& setting);
    // Changes the signed-in user on the main thread like every change of this manager (posted
    // from another thread, and dropped if the sign-in has ended by then). `edit` changes a copy
    // that is then swapped in (and saved with the sign-in state when asked), so code reading or
    // saving the user on another thread always sees it whole.
    static void changeSignedInUser(std::function<void(QVUser&)> edit, bool saveSignIn = true);
    void updateUserSettingDisturbMode(bool disturbMode, const std::string& startTime,
                                      const std::string& endTime, GroupResult handel);
    void updateUserSetting(bool outApp, GroupResult handel);

private:
    enum class Session { Current, Any };
    // Runs `work` on the main thread: at once when called there, else posted, and then (for
    // Session::Current) dropped if the sign-in of the work asking for it has ended: an answer's
    // handler asks for its request's (SignInSession), whatever sign-in is current meanwhile.
    static void change(std::function<void()> work, Session session = Session::Current);

    // Calls the completion when there is one.
    static void complete(const Completion& completion, bool success);
    // Removes the first element that `matches` and gives it back; null when none does.
    template <class T, class Match>
    static std::shared_ptr<T> removeFirst(QMSafeMutableArray<T>& list, Match matches) {
        const auto items = list.allObjects();
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (matches(*items[index])) {
                list.removeObjectAtIndex(index);
                return items[index];
            }
        }
        return nullptr;
    }
    template <class T>
    static void replaceContents(QMSafeMutableArray<T>& list,
                                const std::vector<std::shared_ptr<T>>& items) {
        std::lock_guard hold(list);
        list.removeAllObjects();
        for (const auto& item : items) {
            list.addObject(item);
        }
    }
    void refreshPendingApplicationCount();
    void refreshPendingFriendCount();
    // Records by their record id, for merging a whole list in one pass.
    using RecordsByID = std::unordered_map<std::int64_t, std::shared_ptr<QVFriend>>;
    static RecordsByID recordsByID(const std::vector<std::shared_ptr<QVFriend>>& records);
    // The friend list by record id and by its person's id.
    struct FriendIndex {
        RecordsByID byRecord;
        RecordsByID byPerson;
    };
    static FriendIndex indexFriends(const std::vector<std::shared_ptr<QVFriend>>& records);
    void mergeFriend(const std::shared_ptr<QVFriend>& record, FriendIndex& cached);
    // Removes the requests of that status that are among `among`.
    void removePendingFriendsWithStatus(std::int32_t status,
                                        const std::vector<std::shared_ptr<QVFriend>>& among);

    QMSafeMutableArray<QVFriend> friendsArray_;
    std::atomic<std::shared_ptr<const DeferredFriendSortSections<QVFriend>>> sortFriends_{
        std::make_shared<const DeferredFriendSortSections<QVFriend>>()};
    QMSafeMutableArray<QVFriend> pendingFriendsArray_;
    QMSafeMutableArray<QVGroupApply> pendingApplicationArray_;
    QMSafeMutableArray<QVUser> officialAccountsArray_;
    std::atomic<std::shared_ptr<const DeferredFriendSortSections<QVUser>>> sortOfficialAccounts_{
        std::make_shared<const DeferredFriendSortSections<QVUser>>()};
    QMSafeMutableArray<QVGroup> chatGroupsArray_;

    // ---- Groups, members, friend groups, settings: private parts ----
    // Groups and members by their ids, for merging a whole list in one pass.
    using GroupsByID = std::unordered_map<std::int64_t, std::shared_ptr<QVGroup>>;
    using MembersByID = std::unordered_map<std::int64_t, std::shared_ptr<QVGroupMember>>;
    // Merges `incoming` into its cached group, or adds it to `arrived` (and `cached`).
    void mergeChatGroup(const std::shared_ptr<QVGroup>& incoming, GroupsByID& cached,
                        std::vector<std::shared_ptr<QVGroup>>& arrived);
    static bool upsertMember(const std::shared_ptr<QVGroupMember>& member, QVGroup& group, MembersByID& cached);
    static void recountMembers(QVGroup& group);
    // Tells the record's observers of a change the server accepted, and the group's own
    // membership's observers when it is that record.
    static void announceMemberChange(const std::shared_ptr<QVGroupMember>& member, QVGroup& group);
    // Recounts the members and writes the group's row.
    static void saveMembers(QVGroup& group);
    // The membership changes the server accepted from here, per group (members added or
    // removed, a role, alias or mute switch): a whole member list asked for before the last of
    // them may predate it, and would take it back. Any thread.
    std::uint64_t memberChangesOf(std::int64_t groupID) const;
    void countMemberChange(std::int64_t groupID);
    // What an answer saying the member is gone does to a change: the member leaves the group's
    // cache, or (the user's own mute switch) the change is kept as if accepted.
    enum class WhenGone { LeaveOut, Keep };
    // Sends a change of one field of `member`; `accepted` applies it on the callback queue.
    template <class Answer>
    void sendMemberChange(const std::shared_ptr<QVGroup>& group,
                          const std::shared_ptr<QVGroupMember>& member, nlohmann::json fields,
                          std::function<void(QVContactsManager&, Answer&)> accepted,
                          GroupResult result, WhenGone whenGone = WhenGone::LeaveOut);

    QMSafeMutableArray<QVGroup> friendGroupsArray_;
    mutable std::mutex memberChangesLock_;
    std::unordered_map<std::int64_t, std::uint64_t> memberChanges_;
};

}  // namespace quelto
