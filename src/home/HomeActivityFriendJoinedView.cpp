/*
 * Shows activities as a row of tiles that scrolls sideways. Each update throws the old content
 * away and builds header, strip and tiles anew from the list; an empty list leaves the card bare,
 * without even a header. Tile taps go to showActivityDetail.
 */
#include "home/HomeActivityFriendJoinedView.h"

#include "feed/ActivityFriendJoinedAtomView.h"
#include "foundation/LocalizedStringTable.h"

namespace quelto {

namespace {

constexpr double kStripX = 10;
constexpr double kStripFootGap = 10;
constexpr double kTileGap = 10;

}  // namespace

HomeActivityFriendJoinedView::HomeActivityFriendJoinedView(CGRect frame) : HomeAreaCard(frame) {}

void HomeActivityFriendJoinedView::update(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    cleanSubView();
    activityScrollView_.reset();
    if (atoms.empty()) {
        return;
    }
    activityArray_ = atoms;
    setupUI();
}

void HomeActivityFriendJoinedView::setupUI() {
    const CGSize size = bounds().size;
    insertHeaderTitle(NSLocalizedString("HOME_PAGE_FRIEND_JOIN"));
    insertMoreButton();

    const double stripHeight = size.height - kHeaderHeight - kStripFootGap;
    // The strip is inset on the left only and runs to the card's right edge, where tiles slide out
    // of view.
    activityScrollView_ = std::make_shared<UIScrollView>(
        CGRectMake(kStripX, kHeaderHeight, size.width - kStripX, stripHeight));
    activityScrollView_->setShowsHorizontalScrollIndicator(false);
    activityScrollView_->setShowsVerticalScrollIndicator(false);
    addSubview(activityScrollView_);

    // Tiles are 16:9. A strip 90 high gives tiles 160 wide at x = 0, 170 and 340; after three of
    // them x is 510, so the content width includes a gap of 10 behind the last tile.
    const double tileWidth = stripHeight * 16 / 9;
    double x = 0;
    for (const auto& atom : activityArray_) {
        auto tile = std::make_shared<ActivityFriendJoinedAtomView>(CGRectMake(x, 0, tileWidth, stripHeight));
        tile->setShowActivityDetailHandle(
            [this](const std::shared_ptr<QVPublishAtom>& tapped) { showActivityDetail(tapped); });
        activityScrollView_->addSubview(tile);
        tile->setPublicAtom(atom);
        x += tileWidth + kTileGap;
    }
    activityScrollView_->setContentSize(CGSizeMake(x, stripHeight));
}

}  // namespace quelto
