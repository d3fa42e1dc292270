/*
 * Stacks one summary for each activity down the card, carrying the next free y along, and closes
 * with a footer strip. The card draws into the bounds it has and does not resize itself, so its
 * frame has to come from computeHeight for the same count and width. A change to the spacing in
 * setupUI must be made in computeHeight too.
 */
#include "home/HomeGuessLikeActivityView.h"

#include "core/QVUtils.h"
#include "feed/GuessLikeActivityAtomView.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeCardColors.h"

namespace quelto {

namespace {

constexpr double kSummaryInset = 10;
constexpr double kFooterButtonWidth = 110;

}  // namespace

HomeGuessLikeActivityView::HomeGuessLikeActivityView(CGRect frame) : HomeAreaCard(frame) {}

double HomeGuessLikeActivityView::computeHeight(std::int32_t count, double width) {
    // There is one band fewer than summaries: three of height h need 2 * 16 + 3h + 40 + 44 = 3h +
    // 116.
    return (count - 1) * kBandHeight + count * GuessLikeActivityAtomView::computeAvitivtyAtomHeight(width) +
           kHeaderHeight + kFooterHeight;
}

void HomeGuessLikeActivityView::update(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    cleanSubView();
    // Reset so that footerButton() gives null on an empty card and not a button that was taken off
    // it.
    footerButton_.reset();
    if (atoms.empty()) {
        return;
    }
    activityArray_ = atoms;
    setupUI();
}

void HomeGuessLikeActivityView::setupUI() {
    const double width = bounds().size.width;
    // Measured at the card's full width, as in computeHeight, although the summaries are drawn 20
    // narrower; another width here would make the stack and the card's height disagree.
    const double summaryHeight = GuessLikeActivityAtomView::computeAvitivtyAtomHeight(width);
    insertHeaderTitle(NSLocalizedString("HOME_PAGE_GUESS_YOU_LIKE"));
    insertMoreButton();

    double y = kHeaderHeight;
    for (std::size_t index = 0; index < activityArray_.size(); ++index) {
        auto summary = std::make_shared<GuessLikeActivityAtomView>(
            CGRectMake(kSummaryInset, y, width - 2 * kSummaryInset, summaryHeight));
        summary->setShowActivityDetailHandle(
            [this](const std::shared_ptr<QVPublishAtom>& tapped) { showActivityDetail(tapped); });
        addSubview(summary);
        summary->setPublicAtom(activityArray_[index]);
        y += summaryHeight;
        // No band follows the last summary; the footer starts right below it.
        if (index + 1 < activityArray_.size()) {
            QVUtils::insertSPLine(CGRectMake(0, y, width, kBandHeight), HomeCardColors::kPaleGrey, this);
            y += kBandHeight;
        }
    }

    auto footer = QVUtils::insertView(CGRectMake(0, y, width, kFooterHeight), this);
    footer->setBackgroundColor(HomeCardColors::kPaleGrey);
    // The button's frame is relative to the footer, hence y 0; at width 320 it starts at x 105.
    footerButton_ = insertMoreStyleButton(CGRectMake((width - kFooterButtonWidth) / 2, 0, kFooterButtonWidth, kFooterHeight),
                                          NSLocalizedString("HOME_PAGE_CLICK_TO_SEE_MORE"), footer.get());
    footerButton_->addTarget(static_cast<HomeAreaCard*>(this), &HomeAreaCard::moreAction, UIControlEventTouchUpInside);
}

}  // namespace quelto
