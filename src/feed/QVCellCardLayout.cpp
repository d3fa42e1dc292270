// QVCellCard: the stack of cards and the retry panel.

#include <algorithm>

#include "feed/QVActivityCard.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVCellCard.h"
#include "feed/QVImageCard.h"
#include "feed/QVTextCard.h"
#include "feed/QVUserCard.h"
#include "feed/QVVoteCard.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVAudioCard.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kRetryButtonSide = 32;
constexpr double kRetryLabelHeight = 26;
constexpr double kAudioLeftPadding = 60;

// The panel keeps the button as a subview and the caller keeps the returned pointer. The origin is
// provisional: showRetryView places the button once the container's size is known.
std::shared_ptr<UIButton> retryPanelButton(const char* image, UIView* panel) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, kRetryButtonSide, kRetryButtonSide));
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    panel->addSubview(button);
    return button;
}

}  // namespace

void QVCellCard::updateUI() {
    if (!atom_) {
        return;
    }
    // The zero frame goes with the row height of 0 computed for a hidden notice. dropCard ends a
    // card's observations before letting it go, so a dropped card no longer reacts to the post.
    if (atom_->isActivityNotice() && hideNotice_) {
        cellContainView_->setFrame(CGRectZero);
        dropCard(userCard_);
        dropCard(voteCard_);
        dropCard(activityCard_);
        dropCard(showTitleCard_);
        dropCard(imageCard_);
        return;
    }
    // The container is placed before any card because stackCard takes each card's width from its
    // frame. The height is provisional: a cellHeight of 212 gives 200, and a missing one gives
    // -12, which placeContainer raises to 0.
    placeContainer(static_cast<float>(atom_->cellHeight.value_or(0)) - 2 * kMargin);
    double y = 0;
    y = updateUserCard(y);
    y = updateActivityShowCard(y);
    y = updateTextCard(y);
    y = updateAudioCard(y);
    y = updateImageCard(y);
    // The final height is where the last card ended, since the text card may have come out taller
    // or shorter than the stored cellHeight allowed for.
    placeContainer(y);
}

// Takes the last card step as a member pointer so that both kinds of row share one order. The
// first placement, at height 0, only sets the width the cards read; the second gives the container
// its real height.
void QVCellCard::stackKindCard(double (QVCellCard::*kindCard)(double)) {
    if (!atom_) {
        return;
    }
    placeContainer(0);
    double y = updateUserCard(0);
    y = updateActivityShowCard(y);
    y = (this->*kindCard)(y);
    placeContainer(y);
}

void QVCellCard::placeContainer(double height) {
    cellContainView_->setFrame(CGRectMake(kMargin, kMargin, cardWidth(), std::max(0.0, height)));
}

// Every post has an author row, so this card is shown unconditionally and its height does not
// depend on the post.
double QVCellCard::updateUserCard(double y) {
    return stackCard(userCard_, true, y, QVUserCard::getCardHeight(), [this](QVUserCard& card) {
        card.setParentCell(selfCell());
        card.setHideStick(hideStick_);
    });
}

double QVCellCard::updateVoteCard(double y) {
    const bool shown = shows(QVPublishAtom::kAtomVote);
    return stackFittedCard(voteCard_, shown, y);
}

// The cell owns the card that stores this handle, so a strong pointer here would keep both alive
// for good. Locking holds the cell for the length of the call; once the cell is gone the handle
// does nothing.
QVCellCard::PostHandle QVCellCard::weakCellAction(
    void (QVCellCard::*action)(const std::shared_ptr<QVPublishAtom>&)) {
    return [cell = std::weak_ptr<QVCellCard>(selfCell()), action](const auto& activity) {
        if (auto held = cell.lock()) {
            ((*held).*action)(activity);
        }
    };
}

double QVCellCard::updateActivityCard(double y) {
    const bool shown = shows(QVPublishAtom::kAtomActivity);
    // The options are set before the card gets the post and fits its rows, so its measured height
    // already reflects the line limit and the friends row setting.
    return stackFittedCard(activityCard_, shown, y, [this](QVActivityCard& card) {
        card.setParentCell(selfCell());
        card.setLimitLine(limitLine_);
        card.setShowFriendsJoined(showFriendJoin_);
        card.inviteFriendsHandle = weakCellAction(&QVCellCard::inviteFriensAction);
        card.locationHandle = weakCellAction(&QVCellCard::locationAction);
    });
}

// Reads atom_ without a check: updateUI and stackKindCard return early when there is no post, and
// any new caller must do the same. The height is computed even for a post without the strip, where
// stackCard ignores it.
double QVCellCard::updateActivityShowCard(double y) {
    const double height = QVActivityShowTitleCard::getCardHeight(*atom_, cardWidth(), limitLine_);
    return stackCard(showTitleCard_, atom_->isActivityShow(), y, height,
                     [this](QVActivityShowTitleCard& card) {
                         card.setLimitLine(limitLine_);
                         card.setHideStick(hideStick_);
                         card.setParentCell(selfCell());
                     });
}

double QVCellCard::updateTextCard(double y) {
    const bool shown = shows(QVPublishAtom::kAtomText);
    // The card takes the height of its text as it lays it out.
    const double placed = textCard_ ? textCard_->frame().size.height : 0;
    // The returned offset is ignored on purpose: it is based on the height from the previous
    // layout, 0 for a new card, while update may have resized the card since.
    stackCard(textCard_, shown, y, placed, [this](QVTextCard& card) {
        card.setFitsHeightToText(true);
        card.setLimitLine(limitLine_);
        card.setParentCell(selfCell());
    });
    // The frame is read only when the card is shown, because a cell that has had no text post yet
    // has no text card.
    return shown ? y + textCard_->frame().size.height : y;
}

double QVCellCard::updateAudioCard(double y) {
    const bool shown = shows(QVPublishAtom::kAtomVoice);
    return stackCard(audioCard_, shown, y, QVAudioCard::getCardHeight(),
                     [](QVAudioCard& card) { card.setLeftPadding(kAudioLeftPadding); });
}

double QVCellCard::updateImageCard(double y) {
    const bool shown = shows(QVPublishAtom::kAtomPicture);
    return stackCard(imageCard_, shown, y, QVImageCard::getCardHeight());
}

// The retry panel.

void QVCellCard::updateRetryView() {
    if (atom_ && atom_->publishState.get() == 2) {
        showRetryView();
    } else {
        hideRetryView();
    }
}

// The order of adding matters: the dimming view goes in first so the buttons and label lie above
// it. It is a sibling of theirs, not their parent, because a view's alpha also fades its subviews.
void QVCellCard::makeRetryView() {
    retryView_ = std::make_shared<UIView>();
    retryView_->setBackgroundColor(UIColor::clearColor());
    cellContainView_->addSubview(retryView_);
    retryBGView_ = std::make_shared<UIView>();
    retryBGView_->setBackgroundColor(UIColor::darkGrayColor());
    retryBGView_->setAlpha(0.6);
    retryView_->addSubview(retryBGView_);

    retryBtn_ = retryPanelButton("publish_refresh_icon_default", retryView_.get());
    retryBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_RETRY"));
    retryBtn_->addTarget(this, &QVCellCard::retryPublishAction, UIControlEventTouchUpInside);
    retrylable_ = std::make_shared<UILabel>();
    retrylable_->setText(NSLocalizedString("PUBLIC_POST_RETRY"));
    retrylable_->setTextColor(UIColor::whiteColor());
    retrylable_->setTextAlignment(NSTextAlignment::Center);
    retrylable_->setFont(UIFont::systemFontOfSize(14));
    retryView_->addSubview(retrylable_);
    deleteBtn_ = retryPanelButton("publish_del_icon_default", retryView_.get());
    deleteBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
    deleteBtn_->addTarget(this, &QVCellCard::deletePublishAction, UIControlEventTouchUpInside);
}

// Run this after the container has its final size, as each frame derives from it. In a container
// 300 by 200 the retry button sits at (134, 84), the label starts at y 116 and the delete button
// at x 268.
void QVCellCard::showRetryView() {
    if (!retryView_) {
        makeRetryView();
    }
    const CGSize size = cellContainView_->frame().size;
    const CGRect whole = CGRectMake(0, 0, size.width, size.height);
    retryView_->setFrame(whole);
    retryBGView_->setFrame(whole);
    retryBtn_->setFrame(CGRectMake((size.width - kRetryButtonSide) / 2,
                                   (size.height - kRetryButtonSide) / 2, kRetryButtonSide,
                                   kRetryButtonSide));
    retrylable_->setFrame(
        CGRectMake(0, CGRectGetMaxY(retryBtn_->frame()), size.width, kRetryLabelHeight));
    deleteBtn_->setFrame(
        CGRectMake(size.width - kRetryButtonSide, 0, kRetryButtonSide, kRetryButtonSide));
    // Cards made after the panel must not cover it.
    cellContainView_->bringSubviewToFront(retryView_.get());
}

// The five pointers are cleared together because showRetryView tests retryView_ alone before it
// uses the others.
void QVCellCard::hideRetryView() {
    if (!retryView_) {
        return;
    }
    retryView_->removeFromSuperview();
    retryView_.reset();
    retryBGView_.reset();
    retryBtn_.reset();
    deleteBtn_.reset();
    retrylable_.reset();
}

}  // namespace quelto
