/*
 * Builds the header pieces the area cards share and passes taps on to handles set from outside. A
 * card calls the insert methods from its own layout. The handles are looked up at the moment of
 * the tap, so they may be set or replaced after the layout is built.
 */
#include "home/HomeAreaCard.h"

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeCardColors.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kMoreButtonWidth = 60;
constexpr double kHeaderLineHeight = 20;
constexpr double kHeaderMargin = 10;
constexpr double kMorePictureSide = 16;

}  // namespace

HomeAreaCard::HomeAreaCard(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::whiteColor());
}

void HomeAreaCard::moreAction() {
    if (moreHandle_) {
        moreHandle_();
    }
}

void HomeAreaCard::showActivityDetail(const std::shared_ptr<QVPublishAtom>& atom) {
    // A null post stops here, so cards can pass on a failed lookup and handles can count on a
    // post.
    if (showActivityDetailHandle_ && atom) {
        showActivityDetailHandle_(atom);
    }
}

std::shared_ptr<UILabel> HomeAreaCard::insertHeaderTitle(const std::string& title) {
    // Spans the card between its margins, so its right end shares its space with the more button.
    auto label = QVUtils::insertLabel(
        CGRectMake(kHeaderMargin, kHeaderMargin, bounds().size.width - 2 * kHeaderMargin, kHeaderLineHeight),
        title, this);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(HomeCardColors::kTitleGrey);
    return label;
}

// Sets no target: the caller connects the button it gets back.
std::shared_ptr<QVBtn> HomeAreaCard::insertMoreStyleButton(CGRect frame, const std::string& title, UIView* view) {
    auto button = QVUtils::insertTextBtn(frame, title, view);
    button->setUniqueImage(UIImage::imageNamed("home_more"));
    button->setImageWidth(kMorePictureSide);
    button->setImageHeight(kMorePictureSide);
    button->setLeftTextRightImage();
    button->setTitleColor(HomeCardColors::kDarkGrey, UIControlStateNormal);
    button->setTitleColor(HomeCardColors::kMidGrey, UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    return button;
}

void HomeAreaCard::insertMoreButton() {
    const double width = bounds().size.width;
    // At width 320 the button runs from 250 to 310, on the same 20-point line as the title.
    moreButton_ = insertMoreStyleButton(
        CGRectMake(width - kMoreButtonWidth - kHeaderMargin, kHeaderMargin, kMoreButtonWidth, kHeaderLineHeight),
        NSLocalizedString("HOME_PAGE_MORE"), this);
    moreButton_->addTarget(this, &HomeAreaCard::moreAction, UIControlEventTouchUpInside);
}

}  // namespace quelto
