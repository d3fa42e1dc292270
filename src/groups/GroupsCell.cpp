/*
 * Lays out one group row, avatar on the left and name beside it, and keeps both in step with the
 * group it was last given. setGroup drops the previous group's observers, draws the new group and
 * subscribes to its name and icon; a change leads back to updateUI on the main queue. Rows are
 * reused, so observation_ counts the assignments and ties a queued redraw to the one it was made
 * for.
 */
#include "groups/GroupsCell.h"

#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "groups/QVGroup.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kGroupRowAvatarInset = 6;
constexpr double kGroupRowNameX = 52;

}  // namespace

GroupsCell::GroupsCell(double tableViewWidth)
    : QVTableViewCell(UITableViewCellStyle::Default, kReuseIdentifier), tableViewWidth_(tableViewWidth) {
    setFrame(CGRectMake(0, 0, tableViewWidth, kHeight));
    // 52 less 6 above and below leaves a 40 pt square; it ends at 46, and the name starts another
    // 6 pt on, at 52.
    const double side = kHeight - 2 * kGroupRowAvatarInset;
    avatarView_ = QVUtils::insertImgView(CGRectMake(kGroupRowAvatarInset, kGroupRowAvatarInset, side, side), nullptr, contentView());
    avatarView_->modifyToAvatarEffect();
    avatarView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(
        this,
        [this](UIGestureRecognizer*) {
            // Both are read at the time of the tap, so a reused row hands over the group it shows
            // now.
            if (avatarAction_ && group_) {
                avatarAction_(group_);
            }
        },
        avatarView_.get());
    nameLable_ = QVUtils::insertLabel(CGRectMake(kGroupRowNameX, 0, tableViewWidth_ - kGroupRowNameX, kHeight), "", contentView());
    nameLable_->setFont(UIFont::systemFontOfSize(14));
    nameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
    nameLable_->setNumberOfLines(0);
}

GroupsCell::~GroupsCell() = default;

void GroupsCell::setGroup(std::shared_ptr<QVGroup> group) {
    kvo_.unobserveAll();
    // Raised before the new observers are made, so a redraw still queued for the previous group
    // carries an older number and is dropped.
    ++observation_;
    group_ = std::move(group);
    updateUI();
    if (group_) {
        const auto redraw = mainQueueReaction(*this, &GroupsCell::observation_, &GroupsCell::updateUI);
        kvo_.keep(group_->group_name.observe([redraw](const auto&) { redraw(); }));
        kvo_.keep(group_->icon_url.observe([redraw](const auto&) { redraw(); }));
    }
}

void GroupsCell::updateUI() {
    if (!group_) {
        return;
    }
    // A group without a name shows an empty label, and the default group picture is given as the
    // placeholder for the avatar.
    nameLable_->setText(group_->group_name.get().value_or(""));
    avatarView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(group_->icon_url.get()),
                                 UIImage::imageNamed(GlobalData::sharedInstance().defultGroupImage));
}

}  // namespace quelto
