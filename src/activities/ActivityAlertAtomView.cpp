/*
 * Builds a card whose layout is worked out once from the frame given to the constructor, then
 * refilled by setPublicAtom for each activity shown. The picture's size follows from the card's
 * height, and the text column takes the width that is left. A new activity changes only texts,
 * picture and deadline, so a card of another size has to be made anew.
 */
#include "activities/ActivityAlertAtomView.h"

#include <cfloat>

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kAlertMargin = 10;
constexpr double kAlertBandHeight = 50;
constexpr double kAlertCountHeight = 20;
constexpr CGSize kAlertCountDownSize = {146, 32};
constexpr UIColor kAlertPictureBackground = UIColor::fromRGB(169, 77, 81);
constexpr UIColor kAlertTitleGrey = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kAlertTextGrey = UIColor::fromRGB(143, 143, 148);

// The height of one line of the font, raised to a whole point.
double alertLineHeight(const UIFont& font) {
    // The size limit is unbounded both ways, so the sample never wraps and the result is the
    // height of a single line.
    return QVUtils::computeTextSize("sampleString", font, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).height;
}

}  // namespace

ActivityAlertAtomView::ActivityAlertAtomView(CGRect frame) : QVActivityTileView(frame) {
    setupUI();
}

// The picture 16:9 at the left with the member count over its shaded lower edge; beside it the
// title, the tip and the countdown fill the picture's height.
void ActivityAlertAtomView::setupUI() {
    const CGSize size = bounds().size;
    setBackgroundColor(UIColor::whiteColor());
    // A 96 pt card gives a picture 76 pt high and about 135 pt wide. The text column then starts
    // at about 155 and, on a 320 pt row, is about 155 pt wide.
    const double pictureHeight = size.height - 2 * kAlertMargin;
    const double pictureWidth = pictureHeight * 16 / 9;
    imageView_ = QVUtils::insertImgView(
        CGRectMake(kAlertMargin, kAlertMargin, pictureWidth, pictureHeight),
        UIImage::imageNamed(GlobalData::sharedInstance().defultActivityImage), this);
    imageView_->setContentMode(UIViewContentMode::ScaleToFill);
    imageView_->setBackgroundColor(kAlertPictureBackground);
    // The band and the count are children of the picture, so their frames count from its corner:
    // in a 76 pt picture the band covers 26 to 76 and the count 56 to 76. The count is added
    // second to lie over the shading.
    joinCountLableBGView_ = QVUtils::insertView(
        CGRectMake(0, pictureHeight - kAlertBandHeight, pictureWidth, kAlertBandHeight), imageView_.get());
    joinCountLableBGView_->insertGradientLayer();
    countLable_ = QVUtils::insertLabel(
        CGRectMake(0, pictureHeight - kAlertCountHeight, pictureWidth - 10, kAlertCountHeight), "", imageView_.get());
    countLable_->setFont(UIFont::systemFontOfSize(12));
    countLable_->setTextColor(UIColor::whiteColor());
    countLable_->setTextAlignment(NSTextAlignment::Right);

    const double textX = kAlertMargin + pictureWidth + kAlertMargin;
    const double textWidth = size.width - pictureWidth - 3 * kAlertMargin;
    const double titleHeight = alertLineHeight(UIFont::systemFontOfSize(15));
    const double tipHeight = alertLineHeight(UIFont::systemFontOfSize(12));
    // Half the height left over, used above and below the tip. With line heights of 18 and 15 in a
    // 76 pt picture it is (76 - 18 - 15 - 32) / 2 = 5.5, so the countdown ends level with the
    // picture's lower edge, at 86.
    const double gap = (pictureHeight - titleHeight - tipHeight - kAlertCountDownSize.height) / 2;
    titleLable_ = QVUtils::insertLabel(CGRectMake(textX, kAlertMargin, textWidth, titleHeight), "", this);
    titleLable_->setFont(UIFont::systemFontOfSize(15));
    titleLable_->setTextColor(kAlertTitleGrey);
    tipLable_ = QVUtils::insertLabel(CGRectMake(textX, CGRectGetMaxY(titleLable_->frame()) + gap, textWidth, tipHeight),
                                     NSLocalizedString("HOME_PAGE_ALERT_WILL_START_TIP"), this);
    tipLable_->setFont(UIFont::systemFontOfSize(12));
    tipLable_->setTextColor(kAlertTextGrey);
    tipLable_->setTextAlignment(NSTextAlignment::Center);
    countDownView_ = std::make_shared<QVCountDownView>(
        CGRectMake(textX + (textWidth - kAlertCountDownSize.width) / 2, CGRectGetMaxY(tipLable_->frame()) + gap,
                   kAlertCountDownSize.width, kAlertCountDownSize.height));
    addSubview(countDownView_);
    countDownView_->setupUI();
}

void ActivityAlertAtomView::setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    // A null activity is stored, but the views are left as they are.
    atom_ = atom;
    if (!atom_) {
        return;
    }
    showTitleCountAndPicture(*titleLable_, *countLable_);
    // A start time that does not read counts as passed: zeros, never the time left of the
    // activity this card showed before.
    countDownView_->setDeadline(IOS8601::dateFromISO8601(atom_->start_time).value_or(Date{}));
    // Started only after the new deadline is in place, so the count runs to this activity's start.
    countDownView_->startCountDown();
}

}  // namespace quelto
