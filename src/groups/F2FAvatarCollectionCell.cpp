/*
 * Builds a member's cell once, an avatar above a centred grey name, then refills it through
 * setUser for whichever member it is to show. All positions come from the content view's size in
 * layoutSubviews, which setUser also runs itself.
 */
#include "groups/F2FAvatarCollectionCell.h"

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVColors.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kNameHeight = 20;
constexpr double kNameGap = 5;

}  // namespace

F2FAvatarCollectionCell::F2FAvatarCollectionCell(CGRect frame, std::string reuseIdentifier)
    : UICollectionViewCell(frame, std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::whiteColor());
    setExclusiveTouch(true);
    avatarView_ = std::make_shared<QVAvatarView>();
    contentView()->addSubview(avatarView_);
    nameLable_ = std::make_shared<UILabel>();
    nameLable_->setFont(UIFont::systemFontOfSize(14));
    nameLable_->setTextColor(QVColors::kTextGrey);
    nameLable_->setTextAlignment(NSTextAlignment::Center);
    nameLable_->setNumberOfLines(0);
    nameLable_->setBackgroundColor(UIColor::clearColor());
    contentView()->addSubview(nameLable_);
}

F2FAvatarCollectionCell::~F2FAvatarCollectionCell() = default;

void F2FAvatarCollectionCell::setUser(const std::shared_ptr<QVUser>& user) {
    // Placed first, so that the avatar view has its frame before it is handed the user, even when
    // no layout pass has run yet.
    layoutSubviews();
    if (!user) {
        nameLable_->setText("");
        return;
    }
    avatarView_->setUser(*user);
    nameLable_->setText(user->getUserDisplayName().value_or(""));
}

// The avatar is as wide as the cell is high, less the name's 25 pt.
void F2FAvatarCollectionCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGSize size = contentView()->frame().size;
    const double side = size.height - kNameHeight - kNameGap;
    // A cell of 76.25 by 86.25 gives a side of 61.25: the avatar starts at x 7.5, and the name at
    // y 66.25 ends at the cell's bottom.
    avatarView_->setFrame(CGRectMake((size.width - side) / 2, 0, side, side));
    nameLable_->setFrame(CGRectMake(2, side + kNameGap, size.width - 4, kNameHeight));
}

}  // namespace quelto
