/*
 * Describes one user's votes as a constant for the post-cell list.
 */
#include "discover/FindPersonalVoteViewController.h"

#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// `ownPath` serves only the signed-in user's list; another user's votes are asked for by id.
const FindListKind kFindPersonalVoteKind{
    .type = QVPublishAtom::kTypeVote,
    .personal = true,
    .relationKey = "SELF_PAGE_VOTE_KEY",
    .texts = {"MY_PAGE_VOTE", "GUIDE_VOTE_EMPTY", "GUIDE_VOTE_EMPTY_TIP"},
    .otherTexts = {"TA_PAGE_VOTE", "GUIDE_VOTE_EMPTY_FRIEND", "GUIDE_VOTE_EMPTY_TIP_FRIEND"},
    .ownPath = "/vote/user/",
};

}  // namespace

FindPersonalVoteViewController::FindPersonalVoteViewController()
    : FindPostCellListViewController(kFindPersonalVoteKind) {}

}  // namespace quelto
