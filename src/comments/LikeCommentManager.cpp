#include "comments/LikeCommentManager.h"

#include "foundation/AppContext.h"

namespace quelto {

LikeCommentManager& LikeCommentManager::sharedInstance() {
    return AppContext::current().shared<LikeCommentManager>();
}

void LikeCommentManager::updateLikeAtomsAuthorAsyncWithContacts() {}

void LikeCommentManager::updateCommentAtomsAuthorAsyncWithContacts() {}

}  // namespace quelto
