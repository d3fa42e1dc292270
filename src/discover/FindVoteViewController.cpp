/*
 * Sets up the inherited post list for votes: one constant record carries the vote type, its texts,
 * its posts in flight and its new-post counter with the call that clears it, and the constructor
 * passes it to the base.
 */
#include "discover/FindVoteViewController.h"

#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"

namespace quelto {

namespace {

const FindListKind kFindVoteKind{
    .type = QVPublishAtom::kTypeVote,
    .personal = false,
    .relationKey = "FIND_PAGE_VOTE_KEY",
    .texts = {"FIND_PAGE_VOTE", "GUIDE_VOTE_EMPTY", "GUIDE_VOTE_EMPTY_TIP"},
    .postsInFlight = &QVPublishManager::getPublishVoteTask,
    .newPostsFlag = &QVPublishAtomManger::voteUpdateCount,
    .clearNewPostsFlag = &QVPublishAtomManger::clearVoteUpdateAtom,
};

}  // namespace

FindVoteViewController::FindVoteViewController() : FindPostCellListViewController(kFindVoteKind) {}

}  // namespace quelto
