/*
 * Describes the list of everybody's activities as a constant and hands it to the summary list,
 * whose base reads the title, request and key from it.
 */
#include "discover/FindActivityViewController.h"

#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"

namespace quelto {

namespace {

// The base keeps a reference to this, not a copy, so it must outlive the controllers.
const FindListKind kFindActivityKind{
    .type = QVPublishAtom::kTypeActivity,
    .personal = false,
    .relationKey = "FIND_PAGE_ACTIVITY_KEY",
    .texts = {"FIND_PAGE_ACTIVITY", "GUIDE_ACTIVITY_EMPTY", "GUIDE_ACTIVITY_EMPTY_TIP"},
    .postsInFlight = &QVPublishManager::getPublishActivityTask,
    .newPostsFlag = &QVPublishAtomManger::activityUpdateCount,
    .clearNewPostsFlag = &QVPublishAtomManger::clearActivityUpdateAtom,
};

}  // namespace

FindActivityViewController::FindActivityViewController()
    : FindActivitySummaryListViewController(kFindActivityKind) {}

}  // namespace quelto
