// The people manager's friend and friend-request requests, and the request list they fill.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

constexpr const char* kFriendInvitedMessage = "_QV_FRIEND_INVITED_";
constexpr const char* kFriendApproveMessage = "_QV_FRIEND_APPROVE_";

// These values serve twice: as the status filter in the request's query and as the friend_status
// compared in the list below.
constexpr std::int32_t kFriendsAccepted = 0;
constexpr std::int32_t kRequestsToMe = 1;
constexpr std::int32_t kRequestsFromMe = 2;

RestRequest friendListRequest(std::int32_t status,
                              NetworkCheck networkCheck = NetworkCheck::WithAlert) {
    // The page size is set high to get the list in one answer; nothing here asks for a second
    // page.
    return {.url = NetWorkCore::urlWithPath(
                "/friend/?" + URLQuery{{"status", status}, {"page_size", 100000}}.text()),
            .networkCheck = networkCheck};
}

// Empty in two cases, no friend_info or no status in it, so callers need not tell them apart.
std::optional<std::int32_t> requestStatus(const QVFriend& request) {
    return request.friend_info ? request.friend_info->friend_status : std::nullopt;
}

// The request list's order: by the status as decimal text, so incoming ("1") before outgoing
// ("2"); a request without a status goes last.
bool beforeInRequestOrder(const std::shared_ptr<QVFriend>& a, const std::shared_ptr<QVFriend>& b) {
    const auto first = requestStatus(*a);
    const auto second = requestStatus(*b);
    if (!first || !second) {
        // Two requests without a status compare as equal in both directions, which the sort needs
        // for a consistent order.
        return first && !second;
    }
    // Text order differs from number order once a status has two digits: "10" would sort before
    // "2".
    return std::to_string(*first) < std::to_string(*second);
}

}  // namespace

// --- Requests ---

void QVContactsManager::requestFriendsFromServer(ListCompletion completion) {
    RestCall<QVFriendListResponse>{
        .request = friendListRequest(kFriendsAccepted),
        .onSuccess =
            [this](QVFriendListResponse& answer) {
                // The list is copied into the closure, so the change does not depend on the answer
                // object still being there.
                change([this, friends = answer.data] {
                    cleanFriends(friends);
                    addFriendsAtom(friends);
                });
            },
        .completion = [completion](const RestRule::Outcome& outcome) { completion(outcome); },
    }.send();
}

// Sends two independent requests, one for each direction. With network the completion is handed to
// both and so can be called twice, once for each outcome; a caller must not take the first call as
// the end of the whole refresh.
void QVContactsManager::requestFriendsPendingFromServer(ListCompletion completion) {
    // One check for both, so that without network the completion hears of it once.
    if (!QVUtils::checkNetWorkEnable(true)) {
        completion({.failure = RestRule::Failure::NoNetwork});
        return;
    }
    // The two answers may arrive in either order, since each one replaces only the held requests
    // of its own status.
    for (const std::int32_t status : {kRequestsFromMe, kRequestsToMe}) {
        // The answer replaces the requests held when it was asked for; one that arrives
        // meanwhile (a push) is newer than the list the server answers with, and stays.
        RestCall<QVFriendListResponse>{
            .request = friendListRequest(status, NetworkCheck::None),
            .onSuccess =
                [this, status, held = pendingFriendsArray_.allObjects()](QVFriendListResponse& answer) {
                    change([this, status, held, requests = answer.data] {
                        // Say A (status 1) and B (status 2) were held and C (status 1) was pushed
                        // while waiting. The answer for status 1 removes A alone: B has another
                        // status and C is not among the held. If the answer also lists C, the add
                        // below merges it by id instead of listing it twice.
                        removePendingFriendsWithStatus(status, held);
                        addPendingFriendsAtom(requests, true);
                    });
                },
            .completion = [completion](const RestRule::Outcome& outcome) { completion(outcome); },
        }.send();
    }
}

void QVContactsManager::inviteFriendToServer(std::shared_ptr<QVUser> user, std::string comment,
                                             Completion completion) {
    if (!user) {
        complete(completion, false);
        return;
    }
    RestCall<QVFriendOperationResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/friend/"),
                    .parameters = {{"friend", user->id}, {"comment", std::move(comment)}}},
        .onSuccess =
            [this, user](QVFriendOperationResponse& answer) {
                // A success without a record leaves the user and the list as they are; the
                // completion still reports success, but no notification is posted.
                if (!answer.data) {
                    return;
                }
                change([this, user, request = answer.data] {
                    // The caller's own user object is updated, so whoever shares it sees the new
                    // status too.
                    user->friend_status = request->status;
                    addPendingFriendsAtom({request}, false);
                });
            },
        .completion =
            [completion](const RestCall<QVFriendOperationResponse>::Result& result) {
                if (result.success && result.response && result.response->data) {
                    NotificationCenter::defaultCenter().post(kFriendInvitedMessage,
                                                             result.response->data);
                }
                complete(completion, result.success);
            },
    }.send();
}

void QVContactsManager::approveFriendToServer(std::shared_ptr<QVFriend> request,
                                              Completion completion) {
    // The request goes out under the id of the user in friend_info, so without it there is nothing
    // to send and the call fails at once.
    if (!request || !request->friend_info) {
        complete(completion, false);
        return;
    }
    nlohmann::json parameters = {{"friend", request->friend_info->id}};
    // The alias is sent only when a nickname is set; otherwise the parameter is left out rather
    // than sent empty.
    if (request->friend_info->nickname) {
        parameters["alias"] = *request->friend_info->nickname;
    }
    RestCall<QVFriendOperationResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/friend/approve/"),
                    .parameters = std::move(parameters),
                    // The server no longer knows the request: done, and nothing changes here.
                    .errorSuccessCodes = [](std::int32_t code) { return code == 404; }},
        .onSuccess =
            [this](QVFriendOperationResponse& answer) {
                if (!answer.data) {
                    return;
                }
                change([this, added = answer.data] {
                    // The approved person enters the friend list and leaves the request list
                    // within the same change. The second step finds the request by user id, so the
                    // server's record need not be the object that was listed.
                    insertFriend(added);
                    updatePendingFriendsAtom(added);
                });
            },
        .completion =
            [completion](const RestCall<QVFriendOperationResponse>::Result& result) {
                // A success that also carries an httpFailure posts no notification, though the
                // completion is still told it succeeded.
                if (result.success && !result.httpFailure && result.response &&
                    result.response->data) {
                    NotificationCenter::defaultCenter().post(kFriendApproveMessage,
                                                             result.response->data);
                }
                complete(completion, result.success);
            },
    }.send();
}

void QVContactsManager::requestDeleteFriendFromserver(std::shared_ptr<QVUser> user,
                                                      Completion completion) {
    if (!user) {
        complete(completion, false);
        return;
    }
    // A friend the server no longer knows (404 in the answer or in the error body) is gone
    // all the same.
    const auto goneOrDone = [](std::int32_t code) { return RestRule::isSuccessCode(code) || code == 404; };
    RestCall<QVFriendOperationResponse>{
        .request = {.method = HTTPMethod::DELETE,
                    .url = NetWorkCore::urlWithPath("/friend/" + std::to_string(user->id) + "/"),
                    .successCodes = goneOrDone,
                    .errorSuccessCodes = [](std::int32_t code) { return code == 404; }},
        // Both kinds of success end here, on the main thread, where the list changes anyway.
        .completion =
            [this, user, completion](const auto& result) {
                if (result.success) {
                    // The record is looked up by id when the answer arrives, not when the request
                    // is sent, so a list reloaded in between is handled. If no record is found,
                    // there is nothing to delete and the result is still a success.
                    if (auto record = getFriendByID(user->id)) {
                        deleteFriend(record);
                    }
                }
                complete(completion, result.success);
            },
    }.send();
}

// --- The request list ---

void QVContactsManager::addPendingFriendsAtom(std::vector<std::shared_ptr<QVFriend>> requests,
                                              bool orderAsc) {
    change([this, requests = std::move(requests), orderAsc] {
        // One pass: the cached list is indexed once, and the new requests go in all at once.
        std::vector<std::shared_ptr<QVFriend>> listed = pendingFriendsArray_.allObjects();
        RecordsByID cached = recordsByID(listed);
        std::vector<std::shared_ptr<QVFriend>> arrived;
        // Walking from the end decides which of two new entries with the same id is kept: the
        // later one is listed, and the earlier one is then copied into it.
        for (auto incoming = requests.rbegin(); incoming != requests.rend(); ++incoming) {
            const std::shared_ptr<QVFriend>& request = *incoming;
            if (!request) {
                continue;
            }
            // A request without an id cannot be matched with a cached one, so it is always added
            // as new.
            if (request->id) {
                // emplace leaves an existing entry untouched and returns it, so one call both
                // looks up the id and registers a new request for the rest of the pass.
                const auto [match, added] = cached.emplace(*request->id, request);
                if (!added) {
                    if (match->second != request) {
                        // The listed object is updated in place instead of being swapped, so other
                        // holders of that pointer see the new values.
                        match->second->copyFriend(*request);
                    }
                    continue;
                }
            }
            if (request->friend_info) {
                // Sorting, counting and removing by status all read friend_info, so the request's
                // own status has to be carried over before the sort below.
                request->friend_info->friend_status = request->status;
            }
            arrived.push_back(request);
        }
        // Each new request went to the front (or the end) as it came, walking from the end.
        if (orderAsc) {
            // arrived is in reverse order, so reading it backwards restores the given one. New
            // requests A, B, C are collected as C, B, A; they go to the front as A, B, C, or in
            // the other branch to the end as C, B, A.
            listed.insert(listed.begin(), arrived.rbegin(), arrived.rend());
        } else {
            listed.insert(listed.end(), arrived.begin(), arrived.end());
        }
        // The sort must be stable: it groups by status, and the order built above survives inside
        // each group. With P (1) and Q (2) listed and A (2) put in front, the result is P, A, Q.
        std::stable_sort(listed.begin(), listed.end(), beforeInRequestOrder);
        pendingFriendsArray_.replaceAllObjects(std::move(listed));
        refreshPendingFriendCount();
    });
}

// Leaves the pending count alone; in requestFriendsPendingFromServer the add that follows
// refreshes it, even for an empty list.
void QVContactsManager::removePendingFriendsWithStatus(
    std::int32_t status, const std::vector<std::shared_ptr<QVFriend>>& among) {
    // Records are told apart by address, not by id. The vector passed in must keep them alive
    // until this runs, or a newer record could reuse an old address and be removed by mistake.
    const std::unordered_set<const QVFriend*> replaced = [&] {
        std::unordered_set<const QVFriend*> records;
        for (const auto& record : among) {
            records.insert(record.get());
        }
        return records;
    }();
    const auto cached = pendingFriendsArray_.allObjects();
    // Going from the last index down keeps the snapshot and the live list in step: removing index
    // 3 does not move index 1. The decrement inside the condition ends the loop at zero without
    // wrapping the unsigned index.
    for (std::size_t index = cached.size(); index-- > 0;) {
        // A record without a status equals no number, so it is never removed here.
        if (replaced.contains(cached[index].get()) && requestStatus(*cached[index]) == status) {
            pendingFriendsArray_.removeObjectAtIndex(index);
        }
    }
}

void QVContactsManager::updatePendingFriendsAtom(std::shared_ptr<QVFriend> record) {
    if (!record || !record->friend_info) {
        return;
    }
    change([this, record] {
        removeFirst(pendingFriendsArray_, [&](const QVFriend& request) {
            // Compares the ids of the users, not those of the requests, and skips entries that
            // have no friend_info.
            return request.friend_info && request.friend_info->id == record->friend_info->id;
        });
        refreshPendingFriendCount();
    });
}

std::int64_t QVContactsManager::getPendingFriendsCount() const {
    const auto requests = pendingFriendsArray_.allObjects();
    return std::count_if(requests.begin(), requests.end(), [](const auto& request) {
        // Only incoming requests count: statuses 1, 1, 2 and none give 2.
        return requestStatus(*request) == kRequestsToMe;
    });
}

// The count is stored, not worked out on reading, so code that changes the request list has to
// call this afterwards.
void QVContactsManager::refreshPendingFriendCount() { pendingFriendCount.set(getPendingFriendsCount()); }

// Finds a request in either direction; the caller has to look at its status to know who asked. The
// first match in list order is returned, or null if there is none.
std::shared_ptr<QVFriend> QVContactsManager::getPendingFriendFromUser(const QVUser& user) const {
    for (const auto& request : pendingFriendsArray_.allObjects()) {
        if (request->friend_info && request->friend_info->id == user.id) {
            return request;
        }
    }
    return nullptr;
}

}  // namespace quelto
