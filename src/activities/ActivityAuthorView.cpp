/*
 * Builds the views of an activity's author section once, then places and fills them again on each
 * update. The constructor makes most parts with empty frames and leaves their geometry to
 * layoutParts, which update also calls, so a change of width needs only one set of formulas. The
 * tap handles are read at the moment of the tap, so the owner may set or replace them after
 * construction.
 */
#include "activities/ActivityAuthorView.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityDetailStyle.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kAuthorTipHeight = 42;
constexpr double kAuthorAvatarSide = 36;
constexpr double kAuthorCallSide = 60;
constexpr double kAuthorCallIconSide = 20;

}  // namespace

ActivityAuthorView::ActivityAuthorView(double width) : QVBaseView(CGRectMake(0, 0, width, kHeight)) {
    using Style = ActivityDetailStyle;
    setBackgroundColor(UIColor::whiteColor());
    tipLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(15), Style::kTextColor, this);
    tipLable_->setText(NSLocalizedString("PUBLIC_ATOM_ACTIVTIY_AUTHOR"));
    line_ = QVUtils::insertSPLine(CGRectZero, Style::kHairlineColor, this);
    // The avatar's frame does not depend on the width, so layoutParts leaves it out. It spans 57
    // to 93, centred on 75, where the name label ends and the time label begins.
    avatarView_ = std::make_shared<QVAvatarView>(CGRectMake(15, 57, kAuthorAvatarSide, kAuthorAvatarSide));
    addSubview(avatarView_);
    nameLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(15), Style::kTextColor, this);
    createTimeLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(15), Style::kDarkGrey, this);
    callBtn_ = QVUtils::insertTextBtn(CGRectZero, "", this);
    callBtn_->setUniqueImage(
        Style::picture("activity_detail_call", CGSizeMake(kAuthorCallIconSide, kAuthorCallIconSide)));
    callBtn_->addTarget(
        this,
        [this](UIControl*) {
            if (callHandle) {
                callHandle();
            }
        },
        UIControlEventTouchUpInside);
    // The line is a child of the button, so it hides together with it. It is 60 - 16 = 44 high,
    // leaving 8 above and below.
    QVUtils::insertSPLine(CGRectMake(0, 8, Style::kHairline, kAuthorCallSide - 16), Style::kHairlineColor,
                          callBtn_.get());
    QVUtils::addTapGestureTarget(
        this,
        [this](UIGestureRecognizer*) {
            if (tapHandle) {
                tapHandle();
            }
        },
        this);
    layoutParts(width);
}

void ActivityAuthorView::layoutParts(double width) {
    // 141 is the 66 before the name, the 60 of the call button and a gap of 15. At width 320 the
    // name is 179 wide and ends at 245, and the button starts at 260.
    const double nameWidth = width - 141;
    tipLable_->setFrame(CGRectMake(8, 0, width - 16, kAuthorTipHeight));
    line_->setFrame(CGRectMake(0, kAuthorTipHeight - ActivityDetailStyle::kHairline, width, ActivityDetailStyle::kHairline));
    nameLable_->setFrame(CGRectMake(66, 55, nameWidth, 20));
    createTimeLable_->setFrame(CGRectMake(66, 75, nameWidth, 20));
    callBtn_->setFrame(CGRectMake(width - kAuthorCallSide, 45, kAuthorCallSide, kAuthorCallSide));
}

void ActivityAuthorView::update(const QVPublishAtom& activity, double y, double width) {
    setFrame(CGRectMake(0, y, width, kHeight));
    layoutParts(width);
    if (activity.author) {
        avatarView_->setUser(*activity.author);
    }
    nameLable_->setText(activity.getAtomAuthorName().value_or(""));
    // The picture of a telephone calls the organiser: it goes by that, not by the name beside it.
    callBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_CALL") + activity.getAtomAuthorName().value_or(""));
    createTimeLable_->setText(ActivityDetailStyle::localTime(activity.create_time));
    // A missing number and an empty one both hide the button.
    callBtn_->setHidden(activity.activityDetails.get().phone_no.value_or("").empty());
}

}  // namespace quelto
