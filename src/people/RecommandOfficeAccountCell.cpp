/*
 * Shows an official account with its avatar, its name, an optional reason below the name and a
 * tick button at the right. Setting a user runs updateUI, which creates the views the first time
 * and then lays everything out again from the texts and the table's width. getUserCellHeight uses
 * the same measurements, so the row height and the layout agree if both get the same width. A tap
 * is only passed on to chooseHandle.
 */
#include "people/RecommandOfficeAccountCell.h"

#include <algorithm>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// The avatar takes x 6 to 42, and the texts start 6 pt after it, at 48.
constexpr double kBulkAvatarX = 6;
constexpr double kBulkAvatarSide = 36;
constexpr double kBulkTextX = 48;
constexpr double kBulkTickSide = 20;
constexpr double kBulkNameGap = 8;
constexpr double kBulkFootGap = 4;

// Where the texts run: from the avatar's column to the tick button.
double bulkTextWidth(double width) { return width - kBulkTextX - RecommandOfficeAccountCell::kChooseSide; }

// The width is fixed and the height unbounded, so a wrapped text gives its full height. An absent
// text is measured as an empty one.
double bulkTextHeight(const std::optional<std::string>& text, double width) {
    return QVUtils::computeTextSize(text.value_or(""), UIFont::systemFontOfSize(14), CGSizeMake(width, CGFLOAT_MAX))
        .height;
}

}  // namespace

RecommandOfficeAccountCell::RecommandOfficeAccountCell()
    : QVTableViewCell(UITableViewCellStyle::Subtitle, kReuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
}

RecommandOfficeAccountCell::~RecommandOfficeAccountCell() = default;

// Name, gap, reason and foot are added up: a name 17 pt high over a reason of 34 pt gives 17 + 8 +
// 34 + 4 = 63, raised to kMinHeight if that is more.
double RecommandOfficeAccountCell::getUserCellHeight(const QVUser& account, double maxWidth) {
    const double width = bulkTextWidth(maxWidth);
    const double height =
        bulkTextHeight(account.nickname, width) + kBulkNameGap + bulkTextHeight(account.account_info, width) + kBulkFootGap;
    return std::max(height, kMinHeight);
}

void RecommandOfficeAccountCell::setUser(std::shared_ptr<QVUser> user) {
    userAtom_ = std::move(user);
    updateUI();
}

// The frames are empty here because updateUI sets them on every update. This must run only once
// per cell, or the views and the button's action would be added again.
void RecommandOfficeAccountCell::setupViews() {
    containView_ = QVUtils::insertView(CGRectZero, contentView());
    avatarView_ = std::make_shared<QVAvatarView>();
    avatarView_->setClipsToBounds(true);
    containView_->addSubview(avatarView_);
    nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    // Zero means no limit on the lines, which the measured heights rely on.
    nicknameLable_->setNumberOfLines(0);
    reasonLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    reasonLable_->setBackgroundColor(UIColor::whiteColor());
    reasonLable_->setFont(UIFont::systemFontOfSize(12));
    reasonLable_->setTextColor(UIColor::darkGrayColor());
    reasonLable_->setNumberOfLines(0);
    splineView_ = QVUtils::insertSPLine(CGRectZero, QVColors::kLightGrey, containView_.get());
    chooseBtn_ = QVUtils::insertTextBtn(CGRectZero, "", containView_.get());
    chooseBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    const CGSize tick = CGSizeMake(kBulkTickSide, kBulkTickSide);
    chooseBtn_->setImage(QVUtils::resizeImage(UIImage::imageNamed("btn_sel_default_no_mark"), tick),
                         UIControlStateNormal);
    chooseBtn_->setImage(QVUtils::resizeImage(UIImage::imageNamed("btn_sel_select"), tick), UIControlStateSelected);
    chooseBtn_->addTarget(this, &RecommandOfficeAccountCell::chooseAction, UIControlEventTouchUpInside);
    chooseBtn_->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
}

void RecommandOfficeAccountCell::updateUI() {
    if (!containView_) {
        setupViews();
    }
    // The width is read at this point, so the table's width has to be set before a user is shown.
    const double width = tableViewWidth_;
    const double height = userAtom_ ? getUserCellHeight(*userAtom_, width) : kMinHeight;
    const double textWidth = bulkTextWidth(width);
    containView_->setFrame(CGRectMake(0, 0, width, height));
    avatarView_->setFrame(CGRectMake(kBulkAvatarX, (height - kBulkAvatarSide) / 2, kBulkAvatarSide, kBulkAvatarSide));
    chooseBtn_->setFrame(CGRectMake(width - kChooseSide, (height - kChooseSide) / 2, kChooseSide, kChooseSide));
    chooseBtn_->setSelected(isSelected());
    // The tick picks this account: it goes by the account's name, not the reason beside it.
    chooseBtn_->setAccessibilityLabel(userAtom_ ? userAtom_->nickname.value_or("") : "");
    const std::optional<std::string> reason = userAtom_ ? userAtom_->account_info : std::nullopt;
    const bool hasReason = reason && !reason->empty();
    // With a reason, the name gets its own height plus the gap, and the reason starts right below.
    // Without one, the name's label fills the whole row, so the text stands centred in it.
    const double nameHeight =
        hasReason && userAtom_ ? bulkTextHeight(userAtom_->nickname, textWidth) + kBulkNameGap : height;
    nicknameLable_->setFrame(CGRectMake(kBulkTextX, 0, textWidth, nameHeight));
    nicknameLable_->setText(userAtom_ ? userAtom_->nickname.value_or("") : "");
    reasonLable_->setHidden(!hasReason);
    reasonLable_->setFrame(CGRectMake(kBulkTextX, nameHeight, textWidth, hasReason ? bulkTextHeight(reason, textWidth) : 0));
    reasonLable_->setText(reason.value_or(""));
    splineView_->setFrame(CGRectMake(0, height - 0.5, width, 0.5));
    // Without a user the avatar view keeps what it showed before.
    if (userAtom_) {
        avatarView_->setUser(*userAtom_);
    }
}

void RecommandOfficeAccountCell::chooseAction() {
    // The handler gets the state the user asks for, the opposite of the one shown. The button is
    // not switched here: it follows isSelected() at the next updateUI, so the owner decides
    // whether the choice holds.
    if (chooseHandle && userAtom_) {
        chooseHandle(userAtom_, !chooseBtn_->isSelected());
    }
}

}  // namespace quelto
