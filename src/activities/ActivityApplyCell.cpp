/*
 * Shows one application to an activity in one of two layouts, with an extra activity line when
 * isRemindView is set. setApplication drives it: updateUI makes the views on first use, then sets
 * frames, time and status, and showPerson fills in the other party. The status is asked of the
 * remind manager each time, both for drawing the button and on a tap. Taps go out through the
 * approve and avatar handlers, with the application as argument.
 */
#include "activities/ActivityApplyCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/QVActivityApplyComment.h"
#include "activities/QVActivityRemind.h"
#include "activities/QVActivityRemindManager.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

using Style = ActivityDetailStyle;

constexpr double kApplyTextX = 54;
constexpr double kApplyLineHeight = 18;
constexpr UIColor kApplyTitleColour = UIColor::fromRGB(87, 109, 130);

std::int64_t signedInUserID() {
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    // 0 stands for nobody signed in.
    return me ? me->id : 0;
}

bool viewerOwns(const QVActivityRemind& application) {
    return application.owner && application.owner->id == signedInUserID();
}

std::shared_ptr<UILabel> applyLabel(const UIFont& font, const UIColor& colour, UIView* parent) {
    auto label = Style::label(CGRectZero, font, colour, parent);
    label->setBackgroundColor(UIColor::whiteColor());
    label->setNumberOfLines(0);
    return label;
}

}  // namespace

// The wording for the key in the plain text colour, followed by the title in its own colour and
// brackets: a title of Picnic adds 【Picnic】, and a missing activity or title adds an empty pair.
NSAttributedString ActivityApplyCell::activityLineText(const QVActivityRemind& application, const char* key,
                                                       const UIFont& font) {
    TextAttributes plain;
    plain.font = font;
    plain.foregroundColor = Style::kTextColor;
    NSAttributedString text(NSLocalizedString(key), plain);
    TextAttributes title = plain;
    title.foregroundColor = kApplyTitleColour;
    const std::string shown = application.activity ? application.activity->title.value_or("") : "";
    text.appendAttributedString(NSAttributedString("【" + shown + "】", title));
    return text;
}

std::string ActivityApplyCell::getCellTime(const QVActivityRemind& application) {
    // A creation time that cannot be read gives an empty label.
    const std::optional<Date> made = IOS8601::dateFromISO8601(application.create_time);
    return made ? IOS8601::toIOS8601DateString(*made) : "";
}

void ActivityApplyCell::setApplication(std::shared_ptr<QVActivityRemind> application, bool isRemindView) {
    // Both values are stored before updateUI, which reads them for the layout, the time and the
    // button.
    application_ = std::move(application);
    isRemindView_ = isRemindView;
    updateUI();
    // showPerson dereferences the application, so a null one gets only the layout, an empty time
    // and the button state for not approved.
    if (application_) {
        showPerson();
    }
}

void ActivityApplyCell::makeViews() {
    // Most frames start at zero because updateUI sets them on each pass; only the avatar's place
    // is fixed here.
    containView_ = QVUtils::insertView(CGRectZero, contentView());
    avatarImageView_ = QVUtils::insertImgView(CGRectMake(6, 6, 42, 42),
                                              UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage),
                                              containView_.get());
    avatarImageView_->modifyToAvatarEffect();
    // In UIKit an image view ignores touches by default, and the tap added next would not arrive.
    avatarImageView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarTapAction(); }, avatarImageView_.get());
    timeLable_ = Style::label(CGRectZero, UIFont::systemFontOfSize(12), QVColors::kLightGrey, containView_.get());
    timeLable_->setTextAlignment(NSTextAlignment::Left);
    statusBtn_ = QVUtils::insertTextBtn(CGRectZero, "", containView_.get());
    statusBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    statusBtn_->setUniqueBGImage(QVUtils::createImageFromColor(Style::kOrange));
    statusBtn_->addTarget(this, &ActivityApplyCell::statusAction, UIControlEventTouchUpInside);
    statusBtn_->layer().cornerRadius = 3;
    statusBtn_->setClipsToBounds(true);
    nicknameLable_ = applyLabel(UIFont::systemFontOfSize(14), Style::kTextColor, containView_.get());
    applyLable_ = applyLabel(UIFont::systemFontOfSize(12), Style::kTextColor, containView_.get());
    reasonLable_ = applyLabel(UIFont::systemFontOfSize(12), Style::kDarkGrey, containView_.get());
    spLineView_ = QVUtils::insertSPLine(CGRectZero, QVColors::kLightGrey, containView_.get());
}

void ActivityApplyCell::updateUI() {
    // The views are made once per cell and kept, so a reused row adds no second set.
    if (!containView_) {
        makeViews();
    }
    // The width is read on each pass, so it must be right before setApplication is called.
    const double width = tableViewWidth_;
    containView_->setFrame(CGRectMake(0, isRemindView_ ? kRemindTopGap : 0, width, kRowHeight));
    timeLable_->setFrame(CGRectMake(width - 70, 0, 70, 20));
    timeLable_->setText(application_ ? getCellTime(*application_) : "");
    statusBtn_->setFrame(CGRectMake(width - 71, 20, 65, 24));
    updateStatusButton();
    // 124 is the 54 pt on the left for the avatar plus the 70 pt time column on the right. On a
    // 320 pt row the text runs from 54 to 250, where the time begins.
    const double textWidth = width - 124;
    nicknameLable_->setFrame(CGRectMake(kApplyTextX, isRemindView_ ? 0 : 12, textWidth, kApplyLineHeight));
    double reasonTop = CGRectGetMaxY(nicknameLable_->frame());
    applyLable_->setHidden(!isRemindView_);
    if (isRemindView_) {
        applyLable_->setFrame(CGRectMake(kApplyTextX, kApplyLineHeight, textWidth, kApplyLineHeight));
        if (application_) {
            applyLable_->setAttributedText(activityLineText(*application_, "APPLY_ACTIVITY_TITLE", applyLable_->font()));
        }
        // The message moves up 2 pt to sit closer to the activity line: its top is 18 + 18 - 2 =
        // 34 here, against 12 + 18 = 30 in the layout without that line.
        reasonTop = CGRectGetMaxY(applyLable_->frame()) - 2;
    }
    reasonLable_->setFrame(CGRectMake(kApplyTextX, reasonTop, textWidth, kApplyLineHeight));
    spLineView_->setFrame(CGRectMake(0, kRowHeight - 0.5, width, 0.5));
}

// The other party's picture and name, and the message or the closed enrolment.
void ActivityApplyCell::showPerson() {
    const QVActivityRemind& application = *application_;
    const bool owns = viewerOwns(application);
    // The activity's owner sees who applied; everyone else sees the owner.
    const std::shared_ptr<QVUser> shown = owns ? application.sender : application.owner;
    std::string name = shown ? shown->nickname.value_or("") : "";
    // For the applicant's own application only the name is replaced; the picture still comes from
    // the owner.
    if (!owns && application.sender && application.sender->id == signedInUserID()) {
        name = NSLocalizedString("GLOBAL_MINE");
    }
    nicknameLable_->setText(name);
    avatarImageView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(shown ? shown->icon_url : std::nullopt),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    // A missing activity or status counts as open. Any status other than 0 puts the closed
    // enrolment text in place of the applicant's message.
    const bool open = !application.activity || application.activity->status.get().value_or(0) == 0;
    reasonLable_->setText(open ? (application.comments ? application.comments->comment.value_or("") : "")
                               : NSLocalizedString("APPLY_ACTIVITY_STATE_SIGNUP_END"));
}

// Sets text, colours and enabled state together on every pass, so a reused row keeps nothing from
// the application before. Only a pending one gives an orange button that can be pressed; other
// states show as grey text on a clear ground.
void ActivityApplyCell::updateStatusButton() {
    const std::int32_t state = getApplyStatus();
    const bool pending = state == QVActivityRemind::kStatePending;
    statusBtn_->setUniqueText(QVActivityRemind::getStatusString(state).value_or(""));
    statusBtn_->setUniqueTextColor(pending ? UIColor::whiteColor() : QVColors::kLightGrey);
    statusBtn_->setUniqueBGImage(QVUtils::createImageFromColor(pending ? Style::kOrange : UIColor::clearColor()));
    statusBtn_->setEnabled(pending);
}

std::int32_t ActivityApplyCell::getApplyStatus() const {
    // The manager's answer is used here and in ActivityApplyApproval, so redrawing the rows is
    // enough to show a changed status. No application reads as not approved, which keeps the
    // button off.
    return application_ ? QVActivityRemindManager::sharedInstance().getActivityApplyStatus(*application_)
                        : QVActivityRemind::kStateNotApproved;
}

void ActivityApplyCell::statusAction() {
    // The status is asked again on the tap, since it may have changed after the button was drawn.
    // The handler is optional; without one the tap does nothing.
    if (getApplyStatus() == QVActivityRemind::kStatePending && approveHandle_) {
        approveHandle_(application_);
    }
}

void ActivityApplyCell::avatarTapAction() {
    if (avatarAction_ && application_) {
        avatarAction_(application_);
    }
}

}  // namespace quelto
