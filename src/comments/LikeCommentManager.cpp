#include "comments/LikeCommentManager.h"

#include "foundation/AppContext.h"

namespace quelto {

LikeCommentManager& LikeCommentManager::sharedInstance() {
    return AppContext::current().shared<LikeCommentManager>();
}

void LikeCommentManager::updateLikeAtomsAuthorAsyncWithContacts() {}

void LikeCommentManager::updateCommentAtomsAuthorAsyncWithContacts() {}

void LikeCommentManager::clean() {
    unReadLikesCount.set(0);
    unReadCommentsCount.set(0);
}

}  // namespace quelto
