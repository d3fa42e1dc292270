#include "services/ALAssetsLibrary.h"

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"

namespace quelto {

ALAssetsLibrary& ALAssetsLibrary::defaultAssetsLibrary() { return AppContext::current().shared<ALAssetsLibrary>(); }

ALAuthorizationStatus ALAssetsLibrary::authorizationStatus() { return defaultAssetsLibrary().photos_.status(); }

void ALAssetsLibrary::enumerateGroups(GroupBlock usingBlock, std::function<void()> failureBlock) {
    const bool allowed = photos_.ask();
    std::vector<std::string> groups;
    {
        std::lock_guard lock(mutex_);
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

void ALAssetsLibrary::setGroups(std::vector<std::string> groups) {
    std::lock_guard lock(mutex_);
    groups_ = std::move(groups);
}

}  // namespace quelto
