#include "activities/ActivityAlertAtomView.h"

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kAlertMargin = 10;
constexpr double kAlertLineHeight = 20;
constexpr double kAlertCountDownHeight = 30;
const UIColor kAlertTitleGrey = UIColor::fromRGB(50, 50, 50);
const UIColor kAlertTextGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);

}  // namespace

ActivityAlertAtomView::ActivityAlertAtomView(CGRect frame) : QVActivityTileView(frame) {
    setupUI();
}

void ActivityAlertAtomView::setupUI() {
    const CGSize size = bounds().size;
    setBackgroundColor(UIColor::whiteColor());
    // The picture 16:9 at the card's left, the texts beside it.
    const double pictureHeight = size.height - 2 * kAlertMargin;
    const double pictureWidth = pictureHeight * 16 / 9;
    imageView_ = QVUtils::insertImgView(
        CGRectMake(kAlertMargin, kAlertMargin, pictureWidth, pictureHeight),
        UIImage::imageNamed(GlobalData::sharedInstance().defultActivityImage), this);
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);

    const double textX = kAlertMargin * 2 + pictureWidth;
    const double textWidth = size.width - textX - kAlertMargin;
    titleLable_ = QVUtils::insertLabel(CGRectMake(textX, kAlertMargin, textWidth, kAlertLineHeight), "", this);
    titleLable_->setFont(UIFont::boldSystemFontOfSize(15));
    titleLable_->setTextColor(kAlertTitleGrey);
    countLable_ = QVUtils::insertLabel(
        CGRectMake(textX, kAlertMargin + kAlertLineHeight, textWidth, kAlertLineHeight), "", this);
    countLable_->setFont(UIFont::systemFontOfSize(12));
    countLable_->setTextColor(kAlertTextGrey);

    const double countDownY = size.height - kAlertMargin - kAlertCountDownHeight;
    tipLable_ = QVUtils::insertLabel(
        CGRectMake(textX, countDownY - kAlertLineHeight, textWidth, kAlertLineHeight),
        NSLocalizedString("HOME_PAGE_ALERT_WILL_START_TIP"), this);
    tipLable_->setFont(UIFont::systemFontOfSize(12));
    tipLable_->setTextColor(kAlertTextGrey);
    countDownView_ = std::make_shared<QVCountDownView>(
        CGRectMake(textX, countDownY, std::min(textWidth, 150.0), kAlertCountDownHeight));
    addSubview(countDownView_);
}

void ActivityAlertAtomView::setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    atom_ = atom;
    if (!atom_) {
        return;
    }
    showTitleCountAndPicture(*titleLable_, *countLable_);
    countDownView_->stopCountDown();
    if (const std::optional<Date> start = IOS8601::dateFromISO8601(atom_->start_time)) {
        countDownView_->setDeadline(*start);
        countDownView_->startCountDown();
    }
}

}  // namespace quelto
