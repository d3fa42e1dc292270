// The people manager's followed official accounts: the list, its letter sections, its table
// and the follow requests.

#include <algorithm>
#include <string>

#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

std::string followPath(const QVUser& account) {
    return "/account/user/" + std::to_string(account.id) + "/follow/";
}

}  // namespace

void QVContactsManager::importOfficialAccountsFromDB(
    const std::vector<std::shared_ptr<QVUser>>& accounts) {
    change([this, accounts] {
        replaceContents(officialAccountsArray_, accounts);
        sortOfficialAccountsList();
        officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
    });
}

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
    for (const auto& account : officialAccountsArray_.allObjects()) {
        if (account->id == record.friend_info->id) {
            return true;
        }
    }
    return false;
}

void QVContactsManager::insertOfficialAccounts(std::vector<std::shared_ptr<QVUser>> accounts) {
    change([this, accounts = std::move(accounts)] {
        for (auto incoming = accounts.rbegin(); incoming != accounts.rend(); ++incoming) {
            const std::shared_ptr<QVUser>& account = *incoming;
            if (!account) {
                continue;
            }
            const auto followed = officialAccountsArray_.allObjects();
            const auto same = std::find_if(followed.begin(), followed.end(),
                                           [&](const auto& cached) { return cached->id == account->id; });
            if (same == followed.end()) {
                officialAccountsArray_.addObject(account);
            } else if (*same != account) {
                (*same)->copyUser(*account);
            }
            QVDBManager::sharedInstance().insertOfficialAccount(same == followed.end() ? *account : **same);
        }
        sortOfficialAccountsList();
        officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
    });
}

void QVContactsManager::removeOfficialAccount(std::shared_ptr<QVUser> account) {
    if (!account) {
        return;
    }
    change([this, account] {
        if (auto removed = removeFirst(officialAccountsArray_,
                                       [&](const QVUser& followed) { return followed.id == account->id; })) {
            QVDBManager::sharedInstance().removeOfficialAccount(*removed);
        }
        sortOfficialAccountsList();
        officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
    });
}

void QVContactsManager::requestOfficialAccountFromServer(Completion completion) {
    RestCall<QVOfficialAccountsResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/user/followed/?page_size=10000")},
        .onSuccess =
            [this](QVOfficialAccountsResponse& answer) { insertOfficialAccounts(answer.data); },
        .completion = [completion](const auto& result) { complete(completion, result.success); },
    }.send();
}

void QVContactsManager::requestFollowOfficialAccountToServer(std::shared_ptr<QVUser> account,
                                                             Completion completion) {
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
    RestCall<QVUserFollowResponse>{
        .request = {.method = HTTPMethod::DELETE,
                    .url = NetWorkCore::urlWithPath(followPath(*account))},
        .onSuccess = [this, account](QVUserFollowResponse&) { removeOfficialAccount(account); },
        .completion = [completion](const auto& result) { complete(completion, result.success); },
    }.send();
}

}  // namespace quelto
