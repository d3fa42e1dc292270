// The requests about a chat group as a whole.

#include "core/RestCall.h"
#include "core/RestRequest.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/QVGroupApplyCommnet.h"
#include "groups/QVGroupMember.h"
#include "people/ContactsRequests.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

using contacts::groupURL;
using contacts::reportSuccess;
using contacts::withManager;

// The answer's meta.code when the viewer is not a member; the answer still carries the group.
constexpr std::int32_t kNotMemberCode = 2050001;

using GroupCall = RestCall<QVGroupResponse>;

// What a group completion reports: the answer's group on success or a declined answer, and
// the answer's code; an HTTP failure gives neither.
void reportGroup(const QVContactsManager::GroupDetailResult& result,
                 const GroupCall::Result& outcome, bool groupWhenDeclined) {
    // The callback may be left empty by a caller, and calling an empty std::function would throw,
    // so an empty one ends the report here.
    if (!result) {
        return;
    }
    // A failed HTTP request is reported as code 0 whatever outcome.code holds, so a caller who
    // gets false with 0 knows that the service gave no verdict of its own.
    if (outcome.httpFailure) {
        result(false, nullptr, 0);
        return;
    }
    // The group is handed over when the call succeeded, or when it was declined and the caller
    // asked for it then. requestLogoutGroup passes true, so a refusal to leave still brings the
    // answer's group; requestGroupDetailFromServer passes false, so a refusal brings null. An
    // absent response gives null in both cases, which keeps the next line from dereferencing it.
    const bool withGroup = (outcome.success || groupWhenDeclined) && outcome.response;
    result(outcome.success, withGroup ? outcome.response->data : nullptr, outcome.code);
}

// Builds the call but does not send it: the caller still has to set completion and then call
// send(). The manager is held weakly, so a request in flight does not keep it alive.
GroupCall detailCall(std::weak_ptr<QVContactsManager> manager, std::int64_t groupID,
                     bool acceptNonMember) {
    RestRequest request{.url = groupURL(groupID)};
    // Without this the request keeps its default success rule, under which the non-member code is
    // not specially accepted. The lambda widens that rule by one code and leaves the ordinary
    // success codes as they were.
    if (acceptNonMember) {
        request.successCodes = [](std::int32_t code) {
            return RestRule::isSuccessCode(code) || code == kNotMemberCode;
        };
    }
    // A non-member's view of the group is not cached.
    return {.request = request,
            .onSuccess = withManager(
                std::move(manager), [](QVContactsManager& self, QVGroupResponse& answer) {
                    // With acceptNonMember this handler also runs for 2050001, so the code is
                    // tested again with the ordinary rule. An answer with that code passes the
                    // request's rule, fails here, and still reaches the caller through completion.
                    if (answer.data && RestRule::isSuccessCode(answer.meta->code)) {
                        self.insertChatGroup(answer.data);
                    }
                })};
}

}  // namespace

void QVContactsManager::requestChatsGroupsFromServer(ListCompletion result) {
    // The large page size asks for the list in one page. That matters because cleanChatGroups
    // drops each cached group the answer does not name, so a partial page would remove groups the
    // viewer still has.
    RestCall<QVGroupListResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/group/?" +
                                                    URLQuery{{"page_size", 100000}}.text())},
        // One change: no screen sees the list pruned but not yet merged.
        .onSuccess = withManager(weak_from_this(),
                                 [](QVContactsManager& self, QVGroupListResponse& answer) {
                                     change([&self, groups = answer.data] {
                                         // Pruning comes first because it does not touch
                                         // groupsCount; addGroupsAtom sets the count at its end,
                                         // when the stale groups are already out of the list.
                                         self.cleanChatGroups(groups);
                                         self.addGroupsAtom(groups);
                                     });
                                 }),
        .completion = [result = std::move(result)](const RestRule::Outcome& outcome) { result(outcome); },
    }
        .send();
}

void QVContactsManager::requestGroupDetailFromServer(const QVGroup& group,
                                                     GroupDetailResult result) {
    // Passing true lets a non-member look at a group: for code 2050001 the result is success =
    // true, the answer's group and 2050001, while the cache stays as it was. The caller can tell
    // the two kinds of success apart by that code.
    GroupCall call = detailCall(weak_from_this(), group.id, true);
    call.completion = [result = std::move(result)](const GroupCall::Result& outcome) {
        reportGroup(result, outcome, false);
    };
    call.send();
}

void QVContactsManager::requestChatsGroupDetailFromServer(const QVGroup& group,
                                                          GroupResult result) {
    // Here a non-member's answer is not let through as a success, and the caller learns just
    // whether the call succeeded. The group itself is to be read from the cache, where
    // detailCall's handler has merged it.
    GroupCall call = detailCall(weak_from_this(), group.id, false);
    call.completion = reportSuccess(std::move(result));
    call.send();
}

void QVContactsManager::requestUpdateGroup(const QVGroup& group, const nlohmann::json& parameters,
                                           GroupResult result) {
    GroupCall{
        .request = {.method = HTTPMethod::PATCH,
                    .url = groupURL(group.id),
                    .parameters = parameters,
                    .networkCheck = NetworkCheck::None},
        .onSuccess = withManager(weak_from_this(),
                                 [](QVContactsManager& self, QVGroupResponse& answer) {
                                     // A success may come without a group. The cached one then
                                     // stays unchanged, although the caller is still told that the
                                     // update succeeded.
                                     if (answer.data) {
                                         self.insertChatGroup(answer.data);
                                     }
                                 }),
        .completion = reportSuccess(std::move(result)),
    }
        .send();
}

void QVContactsManager::requestLogoutGroup(const QVGroup& group, GroupDetailResult result) {
    // The id is copied into the handler because the answer may come after this method has
    // returned, when the caller's group reference may no longer be valid.
    GroupCall{
        .request = {.method = HTTPMethod::POST,
                    .url = groupURL(group.id, "member_quit/"),
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .onSuccess = withManager(weak_from_this(),
                                 [groupID = group.id](QVContactsManager& self, QVGroupResponse&) {
                                     // deleteChatGroup looks at nothing but the id, so an
                                     // otherwise blank group is enough to name the one to drop.
                                     QVGroup left;
                                     left.id = groupID;
                                     self.deleteChatGroup(left);
                                 }),
        .completion = [result = std::move(result)](
                          const GroupCall::Result& outcome) { reportGroup(result, outcome, true); },
    }
        .send();
}

void QVContactsManager::requestTransferGroup(const QVGroup& group, const QVGroupMember& newOwner,
                                             GroupResult result) {
    // There is no onSuccess here, so an accepted transfer changes nothing in the cached group or
    // its members. A new owner without a member_id is sent as 0.
    GroupCall{
        .request = {.method = HTTPMethod::POST,
                    .url = groupURL(group.id, "transfer/"),
                    .parameters = {{"member_id", newOwner.member_id.value_or(0)}},
                    .networkCheck = NetworkCheck::None},
        .completion = reportSuccess(std::move(result)),
    }
        .send();
}

void QVContactsManager::requestApplyForGroup(const QVGroup& group, const std::string& applyInfo,
                                             GroupCodeResult result) {
    // Applying does not change the cache either; the outcome goes straight to the caller. An HTTP
    // failure gives false with 0, while a refusal gives false with the service's own code.
    GroupCall{
        .request = {.method = HTTPMethod::POST,
                    .url = groupURL(group.id, "apply/"),
                    .parameters = {{"comment", applyInfo}}},
        .completion =
            [result = std::move(result)](const GroupCall::Result& outcome) {
                if (result) {
                    // Only the service's yes is a success; a refusal brings its code, which
                    // says why (gone, joined already, applied already).
                    result(outcome.success, outcome.httpFailure ? 0 : outcome.code);
                }
            },
    }
        .send();
}

void QVContactsManager::requestCommentApply(const QVGroupApplication& application,
                                            const std::string& comment, GroupResult result) {
    // The path is built from the application's id rather than a group's, so groupURL is not used
    // and no group needs to be cached.
    RestCall<QVGroupCommentResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/group/request/" +
                                                    std::to_string(application.id) + "/comment/"),
                    .parameters = {{"text", comment}}},
        .completion = reportSuccess(std::move(result)),
    }
        .send();
}

void QVContactsManager::requestApproveGroupApply(const std::shared_ptr<QVGroup>& group,
                                                 const QVUser& newMember, GroupResult result) {
    // The group pointer must not be null, since its id is read at once, both for the path and for
    // the handler. The id is all that is kept of it.
    RestCall<QVGroupMemberResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = groupURL(group->id, "approve/"),
                    .parameters = {{"user_id", newMember.id}}},
        // The member joins the cached group of that id, never the caller's copy (an
        // application's thin group), which would be stored over the group's row.
        .onSuccess = withManager(weak_from_this(),
                                 [groupID = group->id](QVContactsManager& self, QVGroupMemberResponse& answer) {
                                     change([&self, groupID, member = answer.data] {
                                         // The lookup runs inside the change, so it sees the list
                                         // as it stands when the member is added. If the group has
                                         // left the cache by then, or the answer has no member,
                                         // nothing is stored, yet the caller still hears of a
                                         // success.
                                         const auto cached = self.getChatGroupByID(groupID);
                                         if (cached && member) {
                                             // insertMembers is used even for one member because
                                             // it also recounts the group's members.
                                             self.insertMembers({member}, cached);
                                         }
                                     });
                                 }),
        .completion = reportSuccess(std::move(result)),
    }
        .send();
}

}  // namespace quelto
