/*
 * Configures the shared home activity list for the recommended activities, adding nothing but the
 * values handed to the base constructor.
 */
#include "home/GuessYouLikeViewController.h"

#include "feed/GuessLikeActivityAtomCell.h"

namespace quelto {

namespace {

// The height is computed by the atom view, not by the cell class that makeRow builds, so the two
// must stay in step.
const HomeActivityListViewController::Kind kGuessYouLikeList{
    .titleKey = "HOME_PAGE_GUESS_YOU_LIKE",
    .path = "/activity/like/",
    .relationKey = GuessYouLikeViewController::kRelationKey,
    .rowIdentifier = "GuessLikeActivityAtomCell",
    .makeRow = [](const char* identifier) -> std::shared_ptr<QVActivityTileCell> {
        return std::make_shared<GuessLikeActivityAtomCell>(UITableViewCellStyle::Subtitle, identifier);
    },
    .rowHeight = &GuessLikeActivityAtomView::computeAvitivtyAtomHeight,
};

}  // namespace

GuessYouLikeViewController::GuessYouLikeViewController() : HomeActivityListViewController(kGuessYouLikeList) {}

}  // namespace quelto
