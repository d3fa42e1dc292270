/*
 * Describes one user's activities as a constant, with separate texts for the signed-in user and
 * for others.
 */
#include "discover/FindPersonalActivityViewController.h"

#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// The queue and flag members stay null, so this list shows no banners and follows no new-posts
// flag.
const FindListKind kFindPersonalActivityKind{
    .type = QVPublishAtom::kTypeActivity,
    .personal = true,
    .relationKey = "SELF_PAGE_ACTIVITY_KEY",
    .texts = {"MY_PAGE_ACTIVITY", "GUIDE_ACTIVITY_EMPTY", "GUIDE_ACTIVITY_EMPTY_TIP"},
    .otherTexts = {"TA_PAGE_ACTIVITY", "GUIDE_ACTIVITY_EMPTY_FRIEND",
                   "GUIDE_ACTIVITY_EMPTY_TIP_FRIEND"},
    .ownPath = "/activity/user/",
};

}  // namespace

FindPersonalActivityViewController::FindPersonalActivityViewController()
    : FindActivitySummaryListViewController(kFindPersonalActivityKind) {}

}  // namespace quelto
