/*
 * Builds the views of a picker row once, in the constructor, and afterwards only changes their
 * contents. Showing a record sets the name and the avatar and leaves the mark alone, so the two
 * are updated by separate calls. Both kinds of mark go through showMark, which changes the picture
 * and the accessibility traits together.
 */
#include "people/QVSelectableRowCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// From left to right the mark takes x 6 to 26, the avatar 32 to 72 and the name 78 to the row's
// edge, so 6 pt stay free between neighbours. Changing one value means moving those after it.
constexpr double kPickerRowCheckSide = 20;
constexpr double kPickerRowCheckX = 6;
constexpr double kPickerRowAvatarX = 32;
constexpr double kPickerRowAvatarInset = 6;
constexpr double kPickerRowNameX = 78;

}  // namespace

QVSelectableRowCell::QVSelectableRowCell(double width, const char* reuseIdentifier)
    : QVTableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    // The frame has to be set before setupViews, which takes the row's width from it.
    setFrame(CGRectMake(0, 0, width, kHeight));
    setupViews();
}

QVSelectableRowCell::~QVSelectableRowCell() = default;

void QVSelectableRowCell::setupViews() {
    const double width = frame().size.width;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, width, kHeight), contentView());
    checkImageView_ = QVUtils::insertImgView(
        CGRectMake(kPickerRowCheckX, (kHeight - kPickerRowCheckSide) / 2, kPickerRowCheckSide, kPickerRowCheckSide),
        UIImage::imageNamed("btn_sel_default"), containView_.get());
    checkImageView_->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
    // 52 - 2 * 6 gives a square of 40 pt, centred in the height of the row.
    const double avatarSide = kHeight - 2 * kPickerRowAvatarInset;
    avatarImageView_ = QVUtils::insertImgView(
        CGRectMake(kPickerRowAvatarX, kPickerRowAvatarInset, avatarSide, avatarSide), nullptr, containView_.get());
    avatarImageView_->modifyToAvatarEffect();
    nicknameLable_ =
        QVUtils::insertLabel(CGRectMake(kPickerRowNameX, 0, width - kPickerRowNameX, kHeight), "", containView_.get());
    nicknameLable_->setBackgroundColor(UIColor::whiteColor());
    nicknameLable_->setFont(UIFont::systemFontOfSize(14));
    nicknameLable_->setTextColor(UIColor::fromRGB(50, 50, 50));
}

void QVSelectableRowCell::showRow(const std::string& name, const std::optional<std::string>& avatarURL,
                                  std::shared_ptr<UIImage> placeholder) {
    nicknameLable_->setText(name);
    avatarImageView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(avatarURL),
                                      std::move(placeholder));
}

void QVSelectableRowCell::showChosenMark(bool chosen) {
    showMark(chosen ? "btn_sel_select" : "btn_sel_default_no_mark", UIAccessibilityTraitsOfTick(chosen));
}

void QVSelectableRowCell::showLockedMark() {
    showMark("btn_select_item_disable", UIAccessibilityTraitToggleButton | UIAccessibilityTraitNotEnabled);
}

// The mark tells the screen reader what it shows: a tick, set or not, or one that cannot change.
void QVSelectableRowCell::showMark(const char* name, UIAccessibilityTraits traits) {
    checkImageView_->setImage(UIImage::imageNamed(name));
    checkImageView_->setAccessibilityTraits(traits);
}

UIImageView* QVSelectableRowCell::checkImageView() const { return checkImageView_.get(); }

}  // namespace quelto
