/*
 * Draws one recommended account at a fixed height: avatar, name, an optional text under it and a
 * follow button. setUser stores the account and runs updateUI, which builds the views the first
 * time and then places and fills them on every call. The width must be set before setUser, since
 * the layout reads it there. An avatar tap hands out the account, while the button hands out the
 * cell's tag, so the owner must keep the tag equal to the row.
 */
#include "people/RecommendPublicCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kRecommendOrange = UIColor::fromRGB(241, 122, 93);
constexpr double kRecommendAvatarInset = 6;
constexpr double kRecommendAvatarSide = 46;
// The avatar spans 6 to 52, so the text starts another 6 points after it.
constexpr double kRecommendTextX = 58;
constexpr double kRecommendButtonWidth = 60;
constexpr double kRecommendButtonHeight = 32;
// Measured from the right edge to the button's left side; with a width of 60, 6 points stay free
// on the right.
constexpr double kRecommendButtonFromRight = 66;
constexpr double kRecommendNameGap = 8;

}  // namespace

RecommendPublicCell::RecommendPublicCell() : QVTableViewCell(UITableViewCellStyle::Subtitle, kReuseIdentifier) {}

RecommendPublicCell::~RecommendPublicCell() = default;

void RecommendPublicCell::setUser(std::shared_ptr<QVUser> user) {
    userAtom_ = std::move(user);
    updateUI();
}

// No account, or an account without a followed value, counts as one that can be followed.
std::int64_t RecommendPublicCell::getUserStatus() const {
    return userAtom_ && userAtom_->followed.value_or(false) ? kFollowed : kCanFollow;
}

// Runs once per cell. The frames are left at zero here because updateUI sets them from the current
// width.
void RecommendPublicCell::setupViews() {
    containView_ = QVUtils::insertView(CGRectZero, contentView());
    avatarView_ = std::make_shared<QVAvatarView>(
        CGRectMake(kRecommendAvatarInset, kRecommendAvatarInset, kRecommendAvatarSide, kRecommendAvatarSide));
    avatarView_->setClipsToBounds(true);
    avatarView_->setUserInteractionEnabled(true);
    containView_->addSubview(avatarView_);
    QVUtils::addTapGestureTarget(
        this,
        [this](UIGestureRecognizer*) {
            // The account and the handler are read at the time of the tap, so a reused cell
            // reports the account it shows now.
            if (userAtom_ && avatarAction) {
                avatarAction(userAtom_);
            }
        },
        avatarView_.get());
    nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    // Zero lines means no limit, so a long name wraps instead of being cut to one line.
    nicknameLable_->setNumberOfLines(0);
    reasonLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    reasonLable_->setBackgroundColor(UIColor::whiteColor());
    reasonLable_->setFont(UIFont::systemFontOfSize(12));
    reasonLable_->setTextColor(UIColor::darkGrayColor());
    reasonLable_->setNumberOfLines(0);
    statusBtn_ = QVUtils::insertTextBtn(CGRectZero, "", containView_.get());
    statusBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    statusBtn_->layer().cornerRadius = 5;
    statusBtn_->setClipsToBounds(true);
    statusBtn_->addTarget(this, &RecommendPublicCell::statusAction, UIControlEventTouchUpInside);
    splineView_ = QVUtils::insertSPLine(CGRectZero, QVColors::kLightGrey, containView_.get());
}

void RecommendPublicCell::updateUI() {
    // containView_ doubles as the mark that the views exist; building them again would stack a
    // second set on the reused cell.
    if (!containView_) {
        setupViews();
    }
    const double width = tableViewWidth_;
    containView_->setFrame(CGRectMake(0, 0, width, kHeight));
    statusBtn_->setFrame(CGRectMake(width - kRecommendButtonFromRight, (kHeight - kRecommendButtonHeight) / 2,
                                    kRecommendButtonWidth, kRecommendButtonHeight));
    // At a width of 320 the button starts at 254 and the text gets 320 - 66 - 58 = 196 points.
    const double textWidth = width - kRecommendButtonFromRight - kRecommendTextX;
    const std::string nickname = userAtom_ ? userAtom_->nickname.value_or("") : "";
    const std::string reason = userAtom_ ? userAtom_->account_info.value_or("") : "";
    // Without a reason the name gets the full height of the row. Otherwise it gets its wrapped
    // height plus the gap, and the reason starts right below.
    const double nameHeight =
        reason.empty() ? kHeight
                       : QVUtils::computeTextSize(nickname, UIFont::systemFontOfSize(14), CGSizeMake(textWidth, CGFLOAT_MAX))
                                 .height +
                             kRecommendNameGap;
    nicknameLable_->setFrame(CGRectMake(kRecommendTextX, 0, textWidth, nameHeight));
    nicknameLable_->setText(nickname);
    // A name taller than the row leaves the reason a height of 0 rather than a negative one.
    reasonLable_->setFrame(CGRectMake(kRecommendTextX, nameHeight, textWidth, std::max(0.0, kHeight - nameHeight)));
    reasonLable_->setText(reason);
    reasonLable_->setHidden(reason.empty());
    splineView_->setFrame(CGRectMake(0, kHeight - 0.5, width, 0.5));
    if (userAtom_) {
        avatarView_->setUser(*userAtom_);
    }
    updateStatusButton();
}

void RecommendPublicCell::updateStatusButton() {
    const bool canFollow = getUserStatus() == kCanFollow;
    statusBtn_->setUniqueText(QVUser::getPublicAccountStatusString(getUserStatus()));
    // Colours and the enabled state are set for both cases each time, since a reused cell may come
    // from a row in the other state.
    statusBtn_->setBackgroundColor(canFollow ? kRecommendOrange : UIColor::clearColor());
    statusBtn_->setUniqueTextColor(canFollow ? UIColor::whiteColor() : QVColors::kLightGrey);
    statusBtn_->setEnabled(canFollow);
}

void RecommendPublicCell::statusAction() {
    if (getUserStatus() == kCanFollow && approveHandle) {
        approveHandle(tag());
    }
}

}  // namespace quelto
