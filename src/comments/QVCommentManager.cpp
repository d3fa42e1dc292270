#include "comments/QVCommentManager.h"

#include "foundation/AppContext.h"

namespace quelto {

QVCommentManager& QVCommentManager::sharedInstance() { return AppContext::current().shared<QVCommentManager>(); }

void QVCommentManager::clean() {
    // No comment is kept yet.
}

}  // namespace quelto
