#include "services/ALAssetsLibrary.h"

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"

namespace quelto {

ALAssetsLibrary& ALAssetsLibrary::defaultAssetsLibrary() { return AppContext::current().shared<ALAssetsLibrary>(); }

ALAuthorizationStatus ALAssetsLibrary::authorizationStatus() {
    ALAssetsLibrary& library = defaultAssetsLibrary();
    std::lock_guard lock(library.mutex_);
    return library.status_;
}

void ALAssetsLibrary::enumerateGroups(GroupBlock usingBlock, std::function<void()> failureBlock) {
    std::vector<std::string> groups;
    bool allowed = false;
    {
        std::lock_guard lock(mutex_);
        if (status_ == ALAuthorizationStatus::NotDetermined) {
            ++questions_;
            status_ = userGrants_ ? ALAuthorizationStatus::Authorized : ALAuthorizationStatus::Denied;
        }
        allowed = status_ == ALAuthorizationStatus::Authorized;
        groups = groups_;
    }
    DispatchQueue::main().async([allowed, groups, usingBlock = std::move(usingBlock), failureBlock = std::move(failureBlock)] {
        if (!allowed) {
            if (failureBlock) {
                failureBlock();
            }
            return;
        }
        bool stop = false;
        for (const std::string& group : groups) {
            usingBlock(group, stop);
            if (stop) {
                return;
            }
        }
        usingBlock(std::nullopt, stop);
    });
}

void ALAssetsLibrary::setAuthorizationStatus(ALAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void ALAssetsLibrary::setUserGrantsAccess(bool grants) {
    std::lock_guard lock(mutex_);
    userGrants_ = grants;
}

void ALAssetsLibrary::setGroups(std::vector<std::string> groups) {
    std::lock_guard lock(mutex_);
    groups_ = std::move(groups);
}

int ALAssetsLibrary::questionsAsked() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

}  // namespace quelto
