/*
 * Draws one check-in round as a card and keeps its wording in step with the round. setCheckInAtom
 * stores the round, lays the card out through updateUI and then observes the round's stateChanged;
 * a later change runs updateCellText alone, which rewrites the texts and the badge colour without
 * touching the frames. updateUI builds the views on its first run and reuses them afterwards. The
 * table width has to be set before the round, because the frames are computed from tableViewWidth_
 * at that moment.
 */
#include "activities/ActivityCheckInCell.h"

#include <cmath>
#include <numbers>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityDetailStyle.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "publishing/QVActivityCheckIn.h"
#include "ui/CAShapeLayer.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

// The card starts 12 down and is 88 high, which together fill the 100 of kRowHeight; a change to
// one has to be matched in the others.
constexpr double kCardTop = 12;
constexpr double kCardHeight = 88;
// Texts start at 10 and are 110 narrower than the table: at a width of 320 they end at 220, which
// leaves 10 before the badge at 230.
constexpr double kCardTextWidthLess = 110;
constexpr double kCardIconSide = 15;
constexpr double kCardIconLowered = 2;
constexpr int kBadgeArcSteps = 12;
constexpr UIColor kCardMutedText = UIColor::fromRGB(102, 102, 102);

// A badge of `size` whose left side is a half circle: the right edge stays square, flush with
// the card's.
std::vector<CGPoint> leftRoundedBadge(CGSize size) {
    const double radius = size.height / 2;
    std::vector<CGPoint> outline{CGPointMake(size.width, 0), CGPointMake(size.width, size.height)};
    // The arc runs from 90 to 270 degrees in steps of 15, both ends included. A 90 by 36 badge has
    // a radius of 18, so with y growing downwards the arc goes from (18, 36) at the bottom through
    // (0, 18) to (18, 0) at the top, carrying on from the lower right corner.
    for (int step = 0; step <= kBadgeArcSteps; ++step) {
        const double angle = std::numbers::pi / 2 + std::numbers::pi * step / kBadgeArcSteps;
        outline.push_back(CGPointMake(radius + radius * std::cos(angle), radius + radius * std::sin(angle)));
    }
    return outline;
}

}  // namespace

ActivityCheckInCell::ActivityCheckInCell() : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

ActivityCheckInCell::~ActivityCheckInCell() {
    // The round is shared and can outlive the cell, so the cell stops observing it here.
    base_cleanKVO();
    debugLog("ActivityCheckInCell dealloc");
}

void ActivityCheckInCell::setCheckInAtom(std::shared_ptr<QVActivityCheckIn> round) {
    checkInAtom_ = std::move(round);
    updateUI();
    // Observation of the previous round is dropped before anything is kept for the new one, and
    // the counter moves before mainQueueReaction is given it, so a redraw still queued for the
    // earlier round no longer matches. A null round is shown but not observed.
    base_cleanKVO();
    base_setupKVO();
    ++observation_;
    if (checkInAtom_) {
        kvoController()->keep(checkInAtom_->stateChanged.observe(
            mainQueueReaction<ActivityCheckInCell>(*this, &ActivityCheckInCell::observation_,
                                                   &ActivityCheckInCell::updateCellText)));
    }
}

void ActivityCheckInCell::updateUI() {
    const double width = tableViewWidth_;
    setBackgroundColor(Style::kPageGrey);
    // The views are made once and serve every later round; the frames below are set on each run
    // because the width may have changed.
    if (!containView_) {
        containView_ = QVUtils::insertView(CGRectZero, contentView());
        containView_->setBackgroundColor(UIColor::whiteColor());
        containView_->layer().borderWidth = Style::kHairline;
        containView_->layer().borderColor = QVColors::kLightGrey;
        checkinLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(15), Style::kTextColor, containView_.get());
        checkinLable_->setBackgroundColor(UIColor::whiteColor());
        checkinLable_->setNumberOfLines(0);
        timeLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(14), kCardMutedText, containView_.get());
        memberCheckinStatusLable_ =
            Style::label(CGRectZero, UIFont::systemFontOfSize(14), kCardMutedText, containView_.get());
        checkinStatusTextField_ = std::make_shared<UITextField>();
        checkinStatusTextField_->setEnabled(false);
        checkinStatusTextField_->setFont(UIFont::systemFontOfSize(15));
        checkinStatusTextField_->setTextColor(UIColor::whiteColor());
        checkinStatusTextField_->setTextAlignment(NSTextAlignment::Center);
        badgeShape_ = CAShapeLayer::layer();
        checkinStatusTextField_->layer().addSublayer(badgeShape_);
        containView_->addSubview(checkinStatusTextField_);
    }
    containView_->setFrame(CGRectMake(0, kCardTop, width, kCardHeight));
    checkinLable_->setFrame(CGRectMake(10, 0, width - kCardTextWidthLess, 36));
    timeLable_->setFrame(CGRectMake(10, 36, width - kCardTextWidthLess, 24));
    memberCheckinStatusLable_->setFrame(CGRectMake(10, 60, width - kCardTextWidthLess, 24));
    checkinStatusTextField_->setFrame(CGRectMake(width - kBadgeWidth, 20, kBadgeWidth, kBadgeHeight));
    badgeShape_->frame = CGRectMake(0, 0, kBadgeWidth, kBadgeHeight);
    badgeShape_->path = leftRoundedBadge(CGSizeMake(kBadgeWidth, kBadgeHeight));
    updateCellText();
}

void ActivityCheckInCell::updateCellText() {
    if (!checkinLable_) {
        return;
    }
    // A missing round reads like an empty one: default title, not checked in, finished. An unset
    // isCheckedIn or status counts as false too.
    const QVActivityCheckIn* round = checkInAtom_.get();
    const std::string title = round ? round->reason.value_or("") : "";
    checkinLable_->setText(title.empty() ? NSLocalizedString("ACTIVITY_NEW_CHECK_IN_LABLE_TITLE_DEFAULT") : title);
    const UIFont font = UIFont::systemFontOfSize(14);
    timeLable_->setAttributedText(Style::iconText("check_in_time_icon", kCardIconLowered,
                                                  Style::localTime(round ? round->create_time : std::nullopt), font,
                                                  kCardMutedText, kCardIconSide));
    const bool checkedIn = round && round->isCheckedIn.get().value_or(false);
    memberCheckinStatusLable_->setAttributedText(
        Style::iconText("check_in_status_icon", kCardIconLowered,
                        NSLocalizedString(checkedIn ? "ACTIVITY_CHECK_IN_CHECKED" : "ACTIVITY_CHECK_IN_UNCHECKED"),
                        font, kCardMutedText, kCardIconSide));
    const bool open = round && round->status.get().value_or(false);
    checkinStatusTextField_->setText(
        NSLocalizedString(open ? "ACTIVITY_CHECK_IN_IN_PROGRESS" : "ACTIVITY_CHECK_IN_FINISH"));
    badgeShape_->fillColor = open ? Style::kOrange : QVColors::kLightGrey;
}

}  // namespace quelto
