// The people manager's followed official accounts: the list, its letter sections, its table
// and the follow requests.

#include <string>
#include <unordered_map>
#include <vector>

#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

// Both follow requests share this path and differ only in the HTTP method: id 42 gives
// "/account/user/42/follow/", with POST to follow and DELETE to stop.
std::string followPath(const QVUser& account) {
    return "/account/user/" + std::to_string(account.id) + "/follow/";
}

}  // namespace

// The loaded accounts replace the whole list instead of being merged into it. The sections and the
// count are both worked out from officialAccountsArray_, so they have to come after its new
// contents are in place.
void QVContactsManager::importOfficialAccountsFromDB(
    const std::vector<std::shared_ptr<QVUser>>& accounts) {
    change([this, accounts] {
        replaceContents(officialAccountsArray_, accounts);
        sortOfficialAccountsList();
        officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
    });
}

// Builds a new sections object from the current list and stores it in one step; the earlier object
// is not edited, so a reader still holding it keeps a consistent set. The list changes here call
// this from inside their own change() block, so change() has to accept being nested.
void QVContactsManager::sortOfficialAccountsList() {
    change([this] {
        sortOfficialAccounts_.store(std::make_shared<const DeferredFriendSortSections<QVUser>>(
            officialAccountsArray_.allObjects(), [](const QVUser& account) { return account.nickname; }));
    });
}

bool QVContactsManager::checkFriendIsOfficialAccount(const QVFriend& record) const {
    if (!record.friend_info) {
        return false;
    }
    // Compared by id, not by pointer: the record's user and the followed account may be two
    // objects for the same account.
    for (const auto& account : officialAccountsArray_.allObjects()) {
        if (account->id == record.friend_info->id) {
            return true;
        }
    }
    return false;
}

// One pass: the followed list is indexed once for the whole answer, however long, and is
// written back with the new accounts in one go; the rows are written in one transaction.
void QVContactsManager::insertOfficialAccounts(std::vector<std::shared_ptr<QVUser>> accounts) {
    change([this, accounts = std::move(accounts)] {
        std::vector<std::shared_ptr<QVUser>> followed = officialAccountsArray_.allObjects();
        std::unordered_map<std::int64_t, std::shared_ptr<QVUser>> byID;
        byID.reserve(followed.size() + accounts.size());
        for (const auto& account : followed) {
            byID.emplace(account->id, account);
        }
        std::vector<std::shared_ptr<QVUser>> merged;
        merged.reserve(accounts.size());
        // The last of the answer first: a new account is appended in that order.
        for (auto incoming = accounts.rbegin(); incoming != accounts.rend(); ++incoming) {
            const std::shared_ptr<QVUser>& account = *incoming;
            if (!account) {
                continue;
            }
            // With A and B followed and an answer of C, D, B, the answer's B goes into the B
            // already held, then D and C are appended: A, B, D, C. When an id occurs twice in the
            // answer, the one nearer the end is added and the one nearer the front is then copied
            // into it.
            const auto [found, added] = byID.emplace(account->id, account);
            if (added) {
                followed.push_back(account);
            } else if (found->second != account) {
                // The object already in the list is updated in place, so pointers to it held
                // elsewhere see the new values. The pointer test avoids copying an object onto
                // itself when a listed account is passed in again.
                found->second->copyUser(*account);
            }
            merged.push_back(found->second);
        }
        officialAccountsArray_.replaceAllObjects(std::move(followed));
        // The rows are written from the merged objects, not from the answer's, so the table
        // receives the values the list now holds.
        QVDBManager::sharedInstance().insertOfficialAccounts(merged);
        sortOfficialAccountsList();
        officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
    });
}

void QVContactsManager::removeOfficialAccount(std::shared_ptr<QVUser> account) {
    if (!account) {
        return;
    }
    change([this, account] {
        // Matched by id, so the caller may pass any object for the account. The table is touched
        // only when the list held a match, and it is given the list's own object.
        if (auto removed = removeFirst(officialAccountsArray_,
                                       [&](const QVUser& followed) { return followed.id == account->id; })) {
            QVDBManager::sharedInstance().removeOfficialAccount(*removed);
        }
        sortOfficialAccountsList();
        officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
    });
}

// Asks for the followed accounts as one page of up to 10000 and merges the answer through
// insertOfficialAccounts, so accounts already in the list keep their objects.
void QVContactsManager::requestOfficialAccountFromServer(ListCompletion completion) {
    RestCall<QVOfficialAccountsResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/user/followed/?page_size=10000")},
        .onSuccess =
            [this](QVOfficialAccountsResponse& answer) { insertOfficialAccounts(answer.data); },
        .completion = [completion](const RestRule::Outcome& outcome) { completion(outcome); },
    }.send();
}

void QVContactsManager::requestFollowOfficialAccountToServer(std::shared_ptr<QVUser> account,
                                                             Completion completion) {
    // Without an account there is no id to build the path from, so the caller is told of failure
    // and no request is sent.
    if (!account) {
        complete(completion, false);
        return;
    }
    RestCall<QVUserFollowResponse>{
        .request = {.method = HTTPMethod::POST, .url = NetWorkCore::urlWithPath(followPath(*account))},
        .onSuccess = [this, account](QVUserFollowResponse&) { insertOfficialAccounts({account}); },
        .completion = [completion](const auto& result) { complete(completion, result.success); },
    }.send();
}

void QVContactsManager::requestUnFollowOfficialAccountFromServer(std::shared_ptr<QVUser> account,
                                                                 Completion completion) {
    if (!account) {
        complete(completion, false);
        return;
    }
    // The local list and table change only once the server has accepted the request; after a
    // failure the account stays followed here.
    RestCall<QVUserFollowResponse>{
        .request = {.method = HTTPMethod::DELETE,
                    .url = NetWorkCore::urlWithPath(followPath(*account))},
        .onSuccess = [this, account](QVUserFollowResponse&) { removeOfficialAccount(account); },
        .completion = [completion](const auto& result) { complete(completion, result.success); },
    }.send();
}

}  // namespace quelto
