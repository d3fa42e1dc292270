/*
 * Lays out a picture with a shaded foot and two labels once, from the frame given at construction,
 * then refills the labels and picture for each post set. Setting a post stores it first, because
 * showActivityPicture takes no argument and follows the text updates.
 */
#include "feed/ActivityFriendJoinedAtomView.h"

#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kFootHeight = 60;
constexpr double kFootInset = 10;
constexpr double kFootLineHeight = 20;

}  // namespace

ActivityFriendJoinedAtomView::ActivityFriendJoinedAtomView(CGRect frame)
    : QVActivityTileView(frame) {
    setupUI();
}

void ActivityFriendJoinedAtomView::setupUI() {
    const double width = frame().size.width;
    const double height = frame().size.height;
    // Inserted before the foot, so the foot and its labels lie over the picture.
    imageView_ = QVUtils::insertImgView(
        CGRectMake(0, 0, width, height),
        UIImage::imageNamed(GlobalData::sharedInstance().defultActivityImage), this);
    // Sits on the tile's bottom edge: in a tile 180 high it starts at 120. The gradient view goes
    // in before the labels, which keeps the text above the shade.
    auto foot = QVUtils::insertView(CGRectMake(0, height - kFootHeight, width, kFootHeight), this);
    foot->setBackgroundColor(UIColor::clearColor());
    QVUtils::insertView(CGRectMake(0, 0, width, kFootHeight), foot.get())->insertGradientLayer();

    const double labelWidth = width - 2 * kFootInset;
    // The foot is three lines of 20 high: the first stays empty, the title takes 20 to 40 and the
    // count 40 to 60.
    activityNameLable_ = QVUtils::insertLabel(
        CGRectMake(kFootInset, kFootLineHeight, labelWidth, kFootLineHeight), "", foot.get());
    activityNameLable_->setTextColor(UIColor::whiteColor());
    activityNameLable_->setFont(UIFont::boldSystemFontOfSize(15));
    friendCountLable_ = QVUtils::insertLabel(
        CGRectMake(kFootInset, 2 * kFootLineHeight, labelWidth, kFootLineHeight), "", foot.get());
    friendCountLable_->setTextColor(UIColor::whiteColor());
    friendCountLable_->setFont(UIFont::systemFontOfSize(12));
    friendCountLable_->setTextAlignment(NSTextAlignment::Right);
}

void ActivityFriendJoinedAtomView::setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    atom_ = atom;
    // Without a post, the labels keep their earlier text.
    if (!atom_) {
        return;
    }
    activityNameLable_->setText(atom_->title.value_or(""));
    friendCountLable_->setText(
        std::to_string(atom_->activityDetails.get().friends_joined_count.value_or(0)) + " " +
        NSLocalizedString("HOME_PAGE_FRIEND_JOIN_COUNT"));
    showActivityPicture();
}

}  // namespace quelto
