/*
 * Builds the parts of a member row once and places them anew for each member. The constructor
 * leaves the role mark and the name without a frame; layoutRow works from left to right, because
 * the name starts where the mark ends and the mark's width depends on its text. showName replaces
 * the text only, so a changed name needs no new layout.
 */
#include "groups/GroupMemberRowCell.h"

#include <algorithm>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "groups/QVGroupMember.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kAdminMarkBlue = UIColor::fromRGB(78, 131, 168);
constexpr double kMarkFontSize = 10;
constexpr double kMarkCorner = 2;

}  // namespace

GroupMemberRowCell::GroupMemberRowCell(double width, const char* reuseIdentifier)
    : QVTableViewCell(UITableViewCellStyle::Default, reuseIdentifier), tableWidth_(width) {
    setFrame(CGRectMake(0, 0, width, kContainerHeight));
    selectionStyle = UITableViewCellSelectionStyle::None;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, width, kContainerHeight), contentView());
    avatarImageView_ = QVUtils::insertImgView(CGRectMake(kAvatarX, kGap, kAvatarSide, kAvatarSide),
                                              nullptr, containView_.get());
    avatarImageView_->modifyToAvatarEffect();
    roleBtn_ = QVUtils::insertTextBtn(CGRectZero, "", containView_.get());
    // The mark is a button used as a label; with interaction off, a tap on it falls through to the
    // row.
    roleBtn_->setUserInteractionEnabled(false);
    roleBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(kMarkFontSize));
    roleBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    roleBtn_->layer().cornerRadius = kMarkCorner;
    roleBtn_->layer().masksToBounds = true;
    nicknameLable_ = QVUtils::insertLabel(CGRectZero, "", containView_.get());
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(QVColors::kTextGrey);
}

GroupMemberRowCell::~GroupMemberRowCell() = default;

void GroupMemberRowCell::layoutRow(const QVGroupMember& member, const std::string& name) {
    containView_->setFrame(CGRectMake(0, 0, tableWidth_, kContainerHeight));
    avatarImageView_->setImageFromURL(
        QVFileCache::sharedInstance().getThumbnailURLForAvtar(member.user ? member.user->icon_url
                                                                          : std::nullopt),
        UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));

    // 12 + 40 + 6 = 58: the mark starts here, or the name itself if there is no mark.
    const double markX = kAvatarX + kAvatarSide + kGap;
    double nameX = markX;
    const std::optional<std::string> role = member.getMemberRoleString();
    // Set both ways, since a recycled row may have shown a member with another role.
    roleBtn_->setHidden(!role);
    if (role) {
        // The text's width plus 6 points of padding. A text 20 wide gives a mark of 26, and the
        // name then starts at 58 + 26 + 6 = 90.
        const double width =
            QVUtils::computeTextSize(*role, UIFont::systemFontOfSize(kMarkFontSize),
                                     CGSizeMake(tableWidth_, kMarkHeight))
                .width +
            kGap;
        roleBtn_->setFrame(
            CGRectMake(markX, (kContainerHeight - kMarkHeight) / 2, width, kMarkHeight));
        roleBtn_->setTitle(*role, UIControlStateNormal);
        // Role 0 is green; other values, and a missing one, are blue.
        roleBtn_->setBackgroundColor(member.group_role == 0 ? QVColors::kAppGreen : kAdminMarkBlue);
        nameX = markX + width + kGap;
    }
    // In a 320 point table a name starting at 90 gets 320 - 81 - 90 = 149. The lower bound of 0
    // prevents a negative width when the table is narrow or the mark long.
    nicknameLable_->setFrame(
        CGRectMake(nameX, 0, std::max(0.0, tableWidth_ - kNameEndInset - nameX), kContainerHeight));
    showName(name);
}

void GroupMemberRowCell::showName(const std::string& name) {
    nicknameLable_->setText(name);
}

}  // namespace quelto
