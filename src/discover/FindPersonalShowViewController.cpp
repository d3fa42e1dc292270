/*
 * Describes one user's shows as a constant for the post-cell list.
 */
#include "discover/FindPersonalShowViewController.h"

#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// The null descriptions leave an empty list with its title alone; `ownPath` stays null too.
const FindListKind kFindPersonalShowKind{
    .type = QVPublishAtom::kTypeBlog,
    .personal = true,
    .relationKey = "SELF_PAGE_SHOW_KEY",
    .texts = {"MY_PAGE_SHOW", "GUIDE_SHOW_EMPTY", nullptr},
    .otherTexts = {"TA_PAGE_SHOW", "GUIDE_FRIEND_SHOW_EMPTY", nullptr},
};

}  // namespace

FindPersonalShowViewController::FindPersonalShowViewController()
    : FindPostCellListViewController(kFindPersonalShowKind) {}

}  // namespace quelto
