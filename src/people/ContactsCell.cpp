/*
 * Draws one friend as an avatar beside a name and redraws when that friend's profile changes.
 * Setting a friend stores it, updates the views, which are built on the first update, and then
 * moves the observation to the new record. A counter tells reactions for the current friend from
 * those left over from an earlier one, which matters because rows are reused.
 */
#include "people/ContactsCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kContactsAvatarInset = 6;
constexpr double kContactsAvatarSide = 40;
// Inset, avatar and inset again: 6 + 40 + 6 = 52.
constexpr double kContactsNameX = 52;

}  // namespace

ContactsCell::ContactsCell(double width) : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier) {
    setFrame(CGRectMake(0, 0, width, kHeight));
}

ContactsCell::~ContactsCell() = default;

void ContactsCell::setFriend(std::shared_ptr<QVFriend> record) {
    friendAtom_ = std::move(record);
    updateUI();
    observeFriend();
}

void ContactsCell::setupViews() {
    const double width = frame().size.width;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, width, kHeight), contentView());
    avatarView_ = std::make_shared<QVAvatarView>(
        CGRectMake(kContactsAvatarInset, kContactsAvatarInset, kContactsAvatarSide, kContactsAvatarSide));
    containView_->addSubview(avatarView_);
    nameLable_ =
        QVUtils::insertLabel(CGRectMake(kContactsNameX, 0, width - kContactsNameX, kHeight), "", containView_.get());
    nameLable_->setFont(UIFont::systemFontOfSize(14));
    nameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    nameLable_->setBackgroundColor(UIColor::whiteColor());
}

void ContactsCell::updateUI() {
    // The views are built once and kept when the row is reused; their width is the frame's at that
    // moment.
    if (!containView_) {
        setupViews();
    }
    if (!friendAtom_) {
        return;
    }
    nameLable_->setText(friendAtom_->getFriendDisplayName().value_or(""));
    if (friendAtom_->friend_info) {
        avatarView_->setUser(*friendAtom_->friend_info);
    }
}

// Each new friend ends the observation of the one before; so does the row's end.
void ContactsCell::observeFriend() {
    // Raised before the null check, so that a row given no friend also outdates reactions still
    // queued for the former one.
    ++observation_;
    base_setupKVO();
    if (!friendAtom_ || !friendAtom_->friend_info) {
        return;
    }
    kvoController()->keep(friendAtom_->friend_info->profileChanged.observe(
        mainQueueReaction(*this, &ContactsCell::observation_, &ContactsCell::updateUI)));
}

}  // namespace quelto
