/*
 * Builds and fills one row of the visibility chooser. The constructor makes the subviews once;
 * after that the row can be reused, with setGroup and setGroupSelected overwriting what depends on
 * the group and layoutSubviews placing what depends on the row's current size. The two setters
 * don't call each other, so whoever fills a reused row has to call both.
 */
#include "editors/PermissionCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "groups/QVGroup.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kPermissionCheckSide = 20;
constexpr double kPermissionAvatarSide = 40;
// The name starts 6 points after the picture, which ends at 32 + 40 = 72.
constexpr double kPermissionNameLeft = 78;
constexpr double kPermissionLineHeight = 0.5;

}  // namespace

PermissionCell::PermissionCell() : UITableViewCell(UITableViewCellStyle::Default, kIdentifier) {
    // The top of 0 is provisional: layoutSubviews centres the check mark once the height is known.
    checkImageView_ = std::make_shared<UIImageView>(CGRectMake(6, 0, kPermissionCheckSide, kPermissionCheckSide));
    contentView()->addSubview(checkImageView_);
    avatarView_ = QVUtils::insertImgView(CGRectMake(32, 6, kPermissionAvatarSide, kPermissionAvatarSide), nullptr,
                                         contentView());
    avatarView_->modifyToAvatarEffect();
    nameLabel_ = QVUtils::insertLabel(CGRectMake(kPermissionNameLeft, 0, 0, kRowHeight), "", contentView());
    nameLabel_->setFont(UIFont::systemFontOfSize(14));
    nameLabel_->setTextColor(UIColor::fromRGB(50, 50, 50));
    // The table draws no lines: each row draws the one under it.
    separatorLine_ = QVUtils::insertSPLine(CGRectZero, UIColor::lightGrayColor(), contentView());
    setGroupSelected(false);
}

// With no group, or one without a name, the label is emptied, so a reused row doesn't keep the
// name it showed before.
void PermissionCell::setGroup(std::shared_ptr<QVGroup> group) {
    groupAtom_ = std::move(group);
    const GlobalData& global = GlobalData::sharedInstance();
    avatarView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(groupAtom_ ? groupAtom_->icon_url.get() : std::nullopt),
        UIImage::imageNamed(global.defultGroupImage));
    nameLabel_->setText(groupAtom_ ? groupAtom_->group_name.get().value_or("") : "");
}

void PermissionCell::setGroupSelected(bool selected) {
    groupSelected_ = selected;
    checkImageView_->setImage(UIImage::imageNamed(selected ? "btn_sel_select" : "btn_sel_default"));
    checkImageView_->setAccessibilityTraits(UIAccessibilityTraitsOfTick(selected));
}

void PermissionCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGSize size = contentView()->bounds().size;
    // In a content view 52 high the check mark's top lies at (52 - 20) / 2 = 16.
    checkImageView_->setFrame(
        CGRectMake(6, (size.height - kPermissionCheckSide) / 2, kPermissionCheckSide, kPermissionCheckSide));
    nameLabel_->setFrame(CGRectMake(kPermissionNameLeft, 0, size.width - kPermissionNameLeft, size.height));
    separatorLine_->setFrame(CGRectMake(0, size.height - kPermissionLineHeight, size.width, kPermissionLineHeight));
}

}  // namespace quelto
