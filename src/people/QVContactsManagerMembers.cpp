// The requests about the members of a chat group.

#include <algorithm>

#include "core/QVDBManager.h"
#include "core/QVPage.h"
#include "core/RestCall.h"
#include "core/RestRequest.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/ContactsRequests.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

using contacts::groupURL;
using contacts::reportSuccess;
using contacts::withManager;

// Compared with the code inside the answer's body, not with the HTTP status, so it can turn up in
// an HTTP success as well as in the body of a failed request.
constexpr std::int32_t kGoneCode = 404;
// Large enough to ask for the members in one answer; requestChatsGroupsMembersFromServer removes
// whoever the answer leaves out, so it must not work from a page.
constexpr std::int64_t kWholeListSize = 100000;

// A member change answered with meta.code 404 (the member is gone) counts as made.
bool isSuccessOrGone(std::int32_t code) { return RestRule::isSuccessCode(code) || code == kGoneCode; }

// No "/" before the "?": the server's own form of this path.
std::string memberListURL(std::int64_t groupID, std::int64_t pageSize) {
    return groupURL(groupID, "member?" + URLQuery{{"page_size", pageSize}}.text());
}

std::string memberURL(std::int64_t groupID, const QVGroupMember& member) {
    // An absent member_id yields the path "member/0/", in line with the cache, where an absent id
    // is treated as 0.
    return groupURL(groupID, "member/" + std::to_string(member.member_id.value_or(0)) + "/");
}

// Removals count a member that is already gone (404) as removed, in the answer or in the error
// body of a failed request. `remove` runs with answered = false for the error body.
void sendRemoval(RestRequest request, std::weak_ptr<QVContactsManager> manager,
                 std::function<void(QVContactsManager&, bool answered)> remove,
                 QVContactsManager::GroupResult result) {
    request.networkCheck = NetworkCheck::None;
    // Two separate rules: this one judges an ordinary answer and takes the usual success codes
    // plus 404, while errorSuccessCodes judges the body of a failed request and takes nothing but
    // 404. Any other code in an error body leaves the removal failed.
    request.successCodes = isSuccessOrGone;
    request.errorSuccessCodes = [](std::int32_t code) { return code == kGoneCode; };
    RestCall<QVGroupResponse>{
        .request = std::move(request),
        .onSuccess = withManager(
            manager, [remove](QVContactsManager& self, QVGroupResponse&) { remove(self, true); }),
        .completion =
            [manager, remove, result = std::move(result)](const auto& outcome) {
                // Both flags are true together just when an error body's 404 was accepted as a
                // success. No parsed answer is there to hand over, so the cache is updated from
                // here, with answered = false. An ordinary success is handled in onSuccess above.
                if (outcome.success && outcome.httpFailure) {
                    // The manager may have been destroyed while the request was under way. The
                    // cache step is then skipped, but the caller still gets the result below. When
                    // it does run, it runs first, so the callback finds the member already removed
                    // from the cache.
                    if (auto self = manager.lock()) {
                        remove(*self, false);
                    }
                }
                if (result) {
                    result(outcome.success);
                }
            },
    }
        .send();
}

template <class Answer>
bool saysMemberGone(const Answer& answer) {
    // An answer without meta cannot say that the member is gone, so it is treated as an ordinary
    // acceptance.
    return answer.meta && answer.meta->code == kGoneCode;
}

}  // namespace

// The record takes the new value only once the server has accepted it. An answer saying the
// member is gone (meta.code 404 in an HTTP success) counts as success too, without the new
// value: the member leaves the group's cache rather than be written back, and the member lists
// rebuild without them; unless the change is kept then (`whenGone`). A 404 that comes as an
// HTTP failure is a refusal like any other.
template <class Answer>
void QVContactsManager::sendMemberChange(const std::shared_ptr<QVGroup>& group,
                                         const std::shared_ptr<QVGroupMember>& member,
                                         nlohmann::json fields,
                                         std::function<void(QVContactsManager&, Answer&)> accepted,
                                         GroupResult result, WhenGone whenGone) {
    // This method holds what the member changes share: the request, the counting and the handling
    // of a gone member. Each caller supplies the fields to send and, in accepted, what to write
    // into the record. The group and the member are held by shared pointer until the answer comes.
    RestCall<Answer>{
        .request = {.method = HTTPMethod::PATCH,
                    .url = memberURL(group->id, *member),
                    .parameters = std::move(fields),
                    .networkCheck = NetworkCheck::None,
                    .successCodes = isSuccessOrGone},
        .onSuccess = withManager(weak_from_this(),
                                 [group, member, accepted = std::move(accepted), whenGone](
                                     QVContactsManager& self, Answer& answer) {
                                     // Counted before the cache is touched. A whole member list
                                     // that was asked for earlier and arrives from now on sees a
                                     // different count and is dropped, even if it comes before the
                                     // change below has been applied.
                                     self.countMemberChange(group->id);
                                     // With Keep the answer is not inspected at all: accepted runs
                                     // for a 404 as for any other success. Without it, a 404 leads
                                     // to the removal below and the new value is not stored.
                                     if (whenGone == WhenGone::Keep || !saysMemberGone(answer)) {
                                         accepted(self, answer);
                                         return;
                                     }
                                     change([&self, member, group] {
                                         self.deleteMember(*member, group);
                                         // The value stays the same; setting it is what makes the
                                         // member lists rebuild, and it comes after the removal so
                                         // that they rebuild without the member.
                                         group->member_count.set(group->member_count.get());
                                     });
                                 }),
        .completion = reportSuccess(std::move(result)),
    }
        .send();
}

void QVContactsManager::announceMemberChange(const std::shared_ptr<QVGroupMember>& member, QVGroup& group) {
    member->changed.notify();
    // Compares the pointers, not the ids: another object for the same member does not count.
    // Setting the same pointer again changes no data and serves to tell those who watch
    // member_info that the member behind it has changed.
    if (group.member_info.get() == member) {
        group.member_info.set(member);
    }
}

void QVContactsManager::requestChatsGroupsMembersInPageFromServer(
    const std::shared_ptr<QVGroup>& group, MemberPageResult result) {
    // The first page has a URL of its own making; the later ones follow the link that the server
    // returns in page.next.
    requestChatsGroupsMemberByPage(group, memberListURL(group->id, kMemberPageSize),
                                   std::move(result));
}

void QVContactsManager::requestNextPageChatsGroupMembersInPageFromServer(
    const std::shared_ptr<QVGroup>& group, const QVPage& page, MemberPageResult result) {
    // With no further page the callback runs at once, before this method returns, and gets the
    // same values as for a failed request. A caller that needs to tell the two apart has to look
    // at page.next beforehand.
    if (!page.next) {
        if (result) {
            result(false, nullptr, -1);
        }
        return;
    }
    requestChatsGroupsMemberByPage(group, *page.next, std::move(result));
}

void QVContactsManager::requestChatsGroupsMemberByPage(const std::shared_ptr<QVGroup>& group,
                                                       const std::string& url,
                                                       MemberPageResult result) {
    RestCall<QVGroupMembersListResponse>{
        .request = {.url = url},
        // Paging only adds: a member the pages skip stays until the next whole list.
        .onSuccess =
            withManager(weak_from_this(),
                        [group](QVContactsManager& self, QVGroupMembersListResponse& answer) {
                            // The members are merged into the given group object and its row is
                            // saved, so the cache is up to date page by page, whether or not the
                            // caller passed a callback.
                            self.insertMembers(answer.data, group);
                        }),
        .completion =
            [result =
                 std::move(result)](const RestCall<QVGroupMembersListResponse>::Result& outcome) {
                if (!result) {
                    return;
                }
                if (!outcome.success) {
                    result(false, nullptr, -1);
                    return;
                }
                // A missing count is reported as 0, which keeps it apart from the -1 of a failure.
                // The page is passed on so that the caller can ask for the next one with it.
                result(true, outcome.response->page, outcome.response->count.value_or(0));
            },
    }
        .send();
}

std::uint64_t QVContactsManager::memberChangesOf(std::int64_t groupID) const {
    std::lock_guard hold(memberChangesLock_);
    const auto found = memberChanges_.find(groupID);
    // A group without changes so far has no entry and reads as 0. Using find rather than [] avoids
    // adding an entry by merely asking, which this const method could not do anyway.
    return found == memberChanges_.end() ? 0 : found->second;
}

void QVContactsManager::countMemberChange(std::int64_t groupID) {
    std::lock_guard hold(memberChangesLock_);
    // The first change creates the entry at 0 and raises it to 1, so it already differs from the 0
    // that memberChangesOf gave before.
    ++memberChanges_[groupID];
}

// A list asked for before a change made here and answered after it is older than the cache: it
// is dropped, so a slow answer never takes back a member just added or brings back one removed.
void QVContactsManager::requestChatsGroupsMembersFromServer(const std::shared_ptr<QVGroup>& group,
                                                            ListCompletion result) {
    // Must be read before the request is sent, or a change made while it is under way would go
    // unnoticed. For example, the list is asked for at count 3, a removal is accepted and makes it
    // 4, and the late list is dropped because 4 is not 3.
    const std::uint64_t changesWhenAsked = memberChangesOf(group->id);
    RestCall<QVGroupMembersListResponse>{
        .request = {.url = memberListURL(group->id, kWholeListSize)},
        .onSuccess =
            withManager(weak_from_this(),
                        [group, changesWhenAsked](QVContactsManager& self, QVGroupMembersListResponse& answer) {
                            change([&self, group, changesWhenAsked, members = answer.data] {
                                // Checked inside the change, right before the list is applied.
                                // Dropping the list does not alter what the caller hears:
                                // completion still reports the request's own outcome, so success
                                // does not promise that this list was stored.
                                if (self.memberChangesOf(group->id) != changesWhenAsked) {
                                    debugLog("a member list older than the group's last change dropped");
                                    return;
                                }
                                // Together the two calls bring the cache in line with the list.
                                // With members 1, 2, 3 cached and active members 2, 3, 4 listed, 1
                                // is removed, 2 and 3 take the new values in their existing
                                // objects, and 4 is appended.
                                self.removeUnExistMember(members, group);
                                self.insertMembers(members, group);
                            });
                        }),
        .completion = [result = std::move(result)](const RestRule::Outcome& outcome) { result(outcome); },
    }
        .send();
}

void QVContactsManager::requestDeleteMembers(
    const std::vector<std::shared_ptr<QVGroupMember>>& members,
    const std::shared_ptr<QVGroup>& group, GroupResult result) {
    // Made an array explicitly, because a default json value is null and would be sent as null
    // rather than [] if no id were added.
    nlohmann::json memberIDs = nlohmann::json::array();
    for (const auto& member : members) {
        if (member) {
            // The ids go out as strings here, whereas requestAddFriends sends its user ids as
            // numbers.
            memberIDs.push_back(std::to_string(member->member_id.value_or(0)));
        }
    }
    const auto removed = static_cast<std::int64_t>(members.size());
    sendRemoval(
        {.method = HTTPMethod::POST,
         .url = groupURL(group->id, "member/remove/"),
         .parameters = {{"member_ids", std::move(memberIDs)}}},
        weak_from_this(),
        [members, group, removed](QVContactsManager& self, bool answered) {
            self.countMemberChange(group->id);
            change([&self, members, group, removed, answered] {
                // Removes the members by id and saves the row. This happens for an error body's
                // 404 too, as the members are gone from the server either way.
                self.deleteMembers(members, group);
                // Only an answer lowers the server's count; an error body's 404 leaves it.
                if (answered) {
                    // Held at 0 or above: the known total may be missing, which reads as 0, or be
                    // out of date. A total of 10 less 3 gives 7, while a total of 2 less 3 gives 0
                    // instead of -1.
                    group->member_count.set(
                        std::max<std::int64_t>(group->member_count.get().value_or(0) - removed, 0));
                    // deleteMembers has already written the row, but with the old member_count;
                    // this second write stores the lowered one.
                    QVDBManager::sharedInstance().insertGroup(*group);
                }
            });
        },
        std::move(result));
}

void QVContactsManager::requestDeleteMember(const std::shared_ptr<QVGroupMember>& member,
                                            const std::shared_ptr<QVGroup>& group,
                                            GroupResult result) {
    sendRemoval(
        {.method = HTTPMethod::DELETE, .url = memberURL(group->id, *member)}, weak_from_this(),
        [member, group](QVContactsManager& self, bool) {
            // Comes before the removal, so that a member list requested earlier cannot bring the
            // member back when it arrives afterwards.
            self.countMemberChange(group->id);
            self.deleteMember(*member, group);
        },
        std::move(result));
}

void QVContactsManager::requestUpdateMemberAdmin(const std::shared_ptr<QVGroupMember>& member,
                                                 const std::shared_ptr<QVGroup>& group,
                                                 std::int32_t groupRole, GroupResult result) {
    sendMemberChange<QVGroupMemberResponse>(
        group, member, {{"group_role", std::to_string(groupRole)}},
        [member, group, groupRole](QVContactsManager& self, QVGroupMemberResponse& answer) {
            change([&self, member, group, groupRole, fresh = answer.data] {
                // Set by hand first, so the new role holds even if the answer brings no member. If
                // it does bring one, insertMembers then copies the server's values into the cached
                // object, and those have the last word.
                member->group_role = groupRole;
                if (fresh) {
                    self.insertMembers({fresh}, group);
                }
                group->member_count.set(group->member_count.get());  // the member list rebuilds on it
            });
        },
        std::move(result));
}

void QVContactsManager::requestUpdateMemberDisturbMode(const std::shared_ptr<QVGroupMember>& member,
                                                       const std::shared_ptr<QVGroup>& group,
                                                       bool disturbMode, GroupResult result) {
    sendMemberChange<QVGroupMemberResponse>(
        group, member, {{"disturb_mode", disturbMode}},
        [member, group, disturbMode](QVContactsManager& self, QVGroupMemberResponse&) {
            change([&self, member, group, disturbMode] {
                member->disturb_mode = disturbMode;
                // When the group passed in is the cached object, nothing is copied and the call
                // amounts to saving its row with the new setting. When it is another object of the
                // same id, its fields are merged into the cached group.
                self.insertChatGroup(group);
                // Comes last, so that whoever reacts to the notice finds the new value both in the
                // member and in the saved group.
                announceMemberChange(member, *group);
            });
        },
        std::move(result), WhenGone::Keep);
}

void QVContactsManager::requestUpdateMember(const std::shared_ptr<QVGroupMember>& member,
                                            const std::shared_ptr<QVGroup>& group,
                                            const std::string& alias, GroupResult result) {
    sendMemberChange<QVGroupResponse>(
        group, member, {{"alias", alias}},
        [member, group, alias](QVContactsManager& self, QVGroupResponse&) {
            change([&self, member, group, alias] {
                member->alias = alias;
                // If this is the cached object, nothing is copied and the call recounts the
                // members and saves the row with the new alias. If the cache holds another object
                // with this id, the alias reaches it by copying; an active member not cached yet
                // is added.
                self.insertMembers({member}, group);
                announceMemberChange(member, *group);
            });
        },
        // The user's own alias: a "gone" answer keeps it as accepted, as the mute is kept.
        std::move(result), WhenGone::Keep);
}

void QVContactsManager::requestAddFriends(const std::vector<std::shared_ptr<QVFriend>>& friends,
                                          const std::shared_ptr<QVGroup>& group,
                                          GroupResult result) {
    nlohmann::json userIDs = nlohmann::json::array();
    for (const auto& record : friends) {
        // A record without friend_info has no user id to send and is left out, and so does not
        // count towards the number added.
        if (record && record->friend_info) {
            userIDs.push_back(record->friend_info->id);
        }
    }
    // The server's count rises by the number asked for, whatever the answer lists.
    const auto added = static_cast<std::int64_t>(userIDs.size());
    // The count is taken before the ids are moved into the request, since the array must not be
    // relied on after the move. Of three friends, one without friend_info, two ids are sent and a
    // total of 10 becomes 12.
    RestCall<QVGroupMembersListResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = groupURL(group->id, "member/"),
                    .parameters = {{"user_ids", std::move(userIDs)}},
                    .networkCheck = NetworkCheck::None},
        .onSuccess = withManager(
            weak_from_this(),
            [group, added](QVContactsManager& self, QVGroupMembersListResponse& answer) {
                // As with removals, counting first makes an older member list be dropped; applied
                // late, it would take out the members who have just joined.
                self.countMemberChange(group->id);
                change([&self, group, added, members = answer.data] {
                    self.insertMembers(members, group);
                    group->member_count.set(group->member_count.get().value_or(0) + added);
                    // insertMembers may have written the row before the total rose, or not at all
                    // if the answer listed no active member. This write stores the new total in
                    // both cases.
                    QVDBManager::sharedInstance().insertGroup(*group);
                });
            }),
        .completion = reportSuccess(std::move(result)),
    }
        .send();
}

}  // namespace quelto
