/*
 * Shows one person in a table row with a button for their relation to the user, and passes taps on
 * to the owner's handlers. setUser and setFriend each fill one of two sources, empty the other and
 * run updateUI, which creates the views on first use, places them and settles the button through
 * the virtual updateStatusButton. getFriendStatus and shownUser hide which source is set, so
 * layout, button and taps agree. The table width must be set beforehand: updateUI lays the row out
 * from it and does not run when the width changes.
 */
#include "people/FriendStatusCell.h"

#include <algorithm>
#include <optional>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kStatusRowOrange = UIColor::fromRGB(241, 122, 93);
// colorWithRed takes components from 0 to 1 where fromRGB takes 0 to 255; 0.56 is about 143.
constexpr UIColor kStatusRowReasonGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);
constexpr double kStatusRowAvatarX = 6;
constexpr double kStatusRowAvatarSide = 42;
// The avatar ends at 6 + 42 = 48, which leaves 6 points before the name.
constexpr double kStatusRowNameX = 54;
// The name's width is the row's less the avatar's column and the button's.
constexpr double kStatusRowNameMargin = 120;
constexpr double kStatusRowButtonWidth = 60;
constexpr double kStatusRowButtonHeight = 32;
// Measured from the row's right edge to the button's left edge: 60 of button and 6 of space.
// Together with the name's start at 54 it makes up the 120 of kStatusRowNameMargin. In a row 320
// wide the name runs from 54 to 254 and the button from 254 to 314.
constexpr double kStatusRowButtonRightMargin = 66;
constexpr double kStatusRowNameGap = 8;

double statusRowTextHeight(const std::string& text, double fontSize, double width) {
    return QVUtils::computeTextSize(text, UIFont::systemFontOfSize(fontSize), CGSizeMake(width, CGFLOAT_MAX)).height;
}

}  // namespace

FriendStatusCell::FriendStatusCell(const char* reuseIdentifier)
    : QVTableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {}

FriendStatusCell::~FriendStatusCell() = default;

// --- What the row shows ---

void FriendStatusCell::setUser(std::shared_ptr<QVUser> user) {
    userAtom_ = std::move(user);
    // A reused row may still hold a request, and getFriendStatus looks at friendAtom_ first, so a
    // leftover one would decide the button for the new user.
    friendAtom_.reset();
    cellType_ = kUserRow;
    updateUI();
}

void FriendStatusCell::setFriend(std::shared_ptr<QVFriend> record) {
    friendAtom_ = std::move(record);
    // shownUser prefers userAtom_, so a user left from an earlier use would hide the requester's
    // name and avatar.
    userAtom_.reset();
    cellType_ = kRequestRow;
    updateUI();
}

// Null when neither source is set or the request carries no friend_info; updateUI then shows an
// empty name and avatarTapAction does nothing.
std::shared_ptr<QVUser> FriendStatusCell::shownUser() const {
    if (userAtom_) {
        return userAtom_;
    }
    return friendAtom_ ? friendAtom_->friend_info : nullptr;
}

std::int64_t FriendStatusCell::getFriendStatus() const {
    if (friendAtom_) {
        return friendAtom_->status.value_or(kStatusFriends);
    }
    if (userAtom_) {
        return userAtom_->friend_status.value_or(kStatusFriends);
    }
    return kStatusStranger;
}

// The message follows the localized text directly, with no separator added; without a message the
// localized text stands alone.
std::string FriendStatusCell::getFriendRequestString(const QVFriend& record) {
    return NSLocalizedString("FRIEND_ADD_CELL_REASON") + record.comment.value_or("");
}

// Fixed whatever the nickname's length, so both parameters are ignored. updateUI lays out user
// rows with the same constant, and the two must stay equal.
double FriendStatusCell::getUserCellHeight(const QVUser& /*user*/, double /*maxWidth*/) {
    return kUserRowHeight;
}

double FriendStatusCell::getFriendCellHeight(const QVFriend& record, double maxWidth) {
    const double width = maxWidth - 12 - 60;
    const std::string nickname = record.friend_info ? record.friend_info->nickname.value_or("") : "";
    const double height = statusRowTextHeight(nickname, 14, width) + kStatusRowNameGap +
                          statusRowTextHeight(getFriendRequestString(record), 14, width) + 4;
    // Short texts fall back to the user row's height: two texts of 17 points give 17 + 8 + 17 + 4
    // = 46, raised to 54, while a message of 51 points gives 80.
    return std::max(height, kUserRowHeight);
}

// --- Layout ---

void FriendStatusCell::setupViews() {
    // The frames given here are provisional; updateUI replaces them once it knows the row's width
    // and height.
    containView_ = QVUtils::insertView(CGRectZero, contentView());
    avatarImageView_ = QVUtils::insertImgView(
        CGRectMake(kStatusRowAvatarX, 0, kStatusRowAvatarSide, kStatusRowAvatarSide), nullptr, containView_.get());
    avatarImageView_->modifyToAvatarEffect();
    // UIKit image views ignore touches by default, so without this the tap gesture below would not
    // fire.
    avatarImageView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { avatarTapAction(); }, avatarImageView_.get());
    nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    // Zero lifts the line limit, so a long nickname wraps instead of ending after one line.
    nicknameLable_->setNumberOfLines(0);
    reasonLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    reasonLable_->setFont(UIFont::systemFontOfSize(12));
    reasonLable_->setTextColor(kStatusRowReasonGrey);
    reasonLable_->setNumberOfLines(0);
    statusBtn_ =
        QVUtils::insertTextBtn(CGRectMake(0, 0, kStatusRowButtonWidth, kStatusRowButtonHeight), "", containView_.get());
    statusBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    statusBtn_->layer().cornerRadius = 5;
    statusBtn_->setClipsToBounds(true);
    statusBtn_->setBackgroundColor(kStatusRowOrange);
    statusBtn_->addTarget(this, &FriendStatusCell::statusAction, UIControlEventTouchUpInside);
}

void FriendStatusCell::updateUI() {
    // A reused row keeps the views of its first fill. Until then statusBtn_ is null, so
    // updateStatusButton must not be called before updateUI has run.
    if (!containView_) {
        setupViews();
    }
    const double width = tableViewWidth_;
    const bool request = cellType_ == kRequestRow;
    const double height = request && friendAtom_ ? getFriendCellHeight(*friendAtom_, width) : kUserRowHeight;
    const double nameWidth = width - kStatusRowNameMargin;
    containView_->setFrame(CGRectMake(0, 0, width, height));
    // Avatar and button are centred on the row's height: at 54 the avatar starts 6 points down and
    // the button 11.
    avatarImageView_->setFrame(
        CGRectMake(kStatusRowAvatarX, (height - kStatusRowAvatarSide) / 2, kStatusRowAvatarSide, kStatusRowAvatarSide));
    statusBtn_->setFrame(CGRectMake(width - kStatusRowButtonRightMargin, (height - kStatusRowButtonHeight) / 2,
                                    kStatusRowButtonWidth, kStatusRowButtonHeight));

    const std::shared_ptr<QVUser> user = shownUser();
    const std::string nickname = user ? user->nickname.value_or("") : "";
    nicknameLable_->setText(nickname);
    // In a request row the name takes its text's height plus the gap and the message gets what is
    // left below; in a user row the name fills the whole height.
    const double nameHeight = request ? statusRowTextHeight(nickname, 14, nameWidth) + kStatusRowNameGap : height;
    nicknameLable_->setFrame(CGRectMake(kStatusRowNameX, 0, nameWidth, nameHeight));
    reasonLable_->setHidden(!request);
    if (request && friendAtom_) {
        reasonLable_->setText(getFriendRequestString(*friendAtom_));
        reasonLable_->setFrame(CGRectMake(kStatusRowNameX, nameHeight, nameWidth, height - nameHeight));
    }
    avatarImageView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(user ? user->icon_url : std::nullopt),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    // Dispatched virtually, so FriendPendingStatusCell can enable the button for another status
    // while sharing the whole layout.
    updateStatusButton();
}

void FriendStatusCell::updateStatusButton() {
    showStatus(getFriendStatus() == kStatusStranger);
}

void FriendStatusCell::showStatus(bool actionable) {
    const std::int64_t status = getFriendStatus();
    const std::optional<std::string> text = QVFriend::getStatusString(status);
    statusBtn_->setUniqueText(text.value_or(""));
    if (!text) {
        return;
    }
    statusBtn_->setEnabled(actionable);
    statusBtn_->setBackgroundColor(actionable ? kStatusRowOrange : UIColor::clearColor());
    statusBtn_->setUniqueTextColor(actionable ? UIColor::whiteColor() : QVColors::kLightGrey);
}

// --- Actions ---

void FriendStatusCell::statusAction() {
    const std::int64_t status = getFriendStatus();
    // Chosen by the status alone, not by whether the button is enabled. Mixing a member with
    // TagHandle{} makes the conditional yield a temporary copy, which the reference keeps alive to
    // the end of the method, so a handler that replaces the member does not destroy the function
    // being run.
    const TagHandle& handle = status == kStatusAskedMe    ? approveHandle
                              : status == kStatusStranger ? inviteHandle
                                                          : TagHandle{};
    // The owner may leave a handler unset, and calling an empty std::function would throw.
    if (handle) {
        handle(tag());
    }
}

void FriendStatusCell::avatarTapAction() {
    if (const std::shared_ptr<QVUser> user = shownUser(); user && avatarAction) {
        avatarAction(user);
    }
}

}  // namespace quelto
