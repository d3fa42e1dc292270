/*
 * Sets up the inherited post list for blog posts: the constructor hands the base one constant
 * record that names the post type, the texts, the source of posts in flight and the new-post
 * counter with its clearing call.
 */
#include "discover/FindShowViewController.h"

#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"

namespace quelto {

namespace {

const FindListKind kFindShowKind{
    .type = QVPublishAtom::kTypeBlog,
    .personal = false,
    .relationKey = "FIND_PAGE_SHOW_KEY",
    .texts = {"FIND_PAGE_SHOW", "GUIDE_SHOW_EMPTY", nullptr},
    .postsInFlight = &QVPublishManager::getPublishShowTask,
    .newPostsFlag = &QVPublishAtomManger::blogUpdateCount,
    .clearNewPostsFlag = &QVPublishAtomManger::clearBlogUpdateAtom,
};

}  // namespace

FindShowViewController::FindShowViewController() : FindPostCellListViewController(kFindShowKind) {}

}  // namespace quelto
