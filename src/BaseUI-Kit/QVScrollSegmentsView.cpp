/*
 * Lays out one button per title over a background whose position is the only record of the
 * selection. getCurrentButton turns that position into an index, and segmentAt finds the button by
 * its tag. Taps and swipes both end in itemClick, which moves the background through select and
 * then tells the owner if the segment changed.
 */
#include "BaseUI-Kit/QVScrollSegmentsView.h"

#include <cmath>

#include "core/QVUtils.h"

namespace quelto {

namespace {
constexpr UIColor kTitleGray = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
constexpr UIColor kSelectionColor = UIColor::fromRGB(237, 132, 136);
}  // namespace

void QVScrollSegmentsView::setupUI() {
    const CGSize size = bounds().size;
    const double count = static_cast<double>(segmentsArray_.size());
    layer().cornerRadius = size.height / 2;
    setClipsToBounds(true);
    setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    // Without titles the width is 0, which avoids a division by zero; getCurrentButton then finds
    // no selection.
    const double width = count > 0 ? size.width / count : 0;
    // Added before the buttons so that it lies beneath their titles.
    selectBGView_ = QVUtils::insertView(CGRectMake(0, 0, width, size.height), this);
    selectBGView_->layer().cornerRadius = size.height / 2;
    selectBGView_->setBackgroundColor(kSelectionColor);
    selectBGView_->setClipsToBounds(true);
    for (std::size_t i = 0; i < segmentsArray_.size(); ++i) {
        auto button = QVUtils::insertTextBtn(CGRectMake(static_cast<double>(i) * width, 0, width, size.height),
                                             segmentsArray_[i], this);
        button->setTag(kFirstSegmentTag + static_cast<int>(i));
        button->setUniqueTextColor(kTitleGray);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->addTarget(this, &QVScrollSegmentsView::itemClick, UIControlEventTouchUpInside);
    }
    // The background starts at 0, so this whitens the first title, and the handle is not called.
    select(getCurrentButton());
    for (const unsigned direction : {UISwipeGestureRecognizerDirectionRight, UISwipeGestureRecognizerDirectionLeft}) {
        auto swipe = std::make_shared<UISwipeGestureRecognizer>();
        swipe->direction = direction;
        swipe->addTarget(this, &QVScrollSegmentsView::swipeAction);
        addGestureRecognizer(std::move(swipe));
    }
}

QVBtn* QVScrollSegmentsView::segmentAt(std::ptrdiff_t index) {
    // The index is signed so that a step back from the first segment arrives as -1 and is refused
    // here.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(segmentsArray_.size())) {
        return nullptr;
    }
    return dynamic_cast<QVBtn*>(viewWithTag(kFirstSegmentTag + static_cast<int>(index)));
}

QVBtn* QVScrollSegmentsView::getCurrentButton() {
    if (!selectBGView_ || selectBGView_->frame().size.width <= 0) {
        return nullptr;
    }
    const CGRect selection = selectBGView_->frame();
    // With segments 80 pt wide and the background at 160, the index is 2.
    return segmentAt(static_cast<std::ptrdiff_t>(std::trunc(selection.origin.x / selection.size.width)));
}

void QVScrollSegmentsView::select(QVBtn* button) {
    if (!button || !selectBGView_) {
        return;
    }
    UIView::animateWithDuration(0.3, [this, button] {
        // Looked up before the background moves, since afterwards the same call would give the new
        // button. If both are the same button, the white set last wins.
        if (QVBtn* current = getCurrentButton()) {
            current->setUniqueTextColor(kTitleGray);
        }
        CGRect selection = selectBGView_->frame();
        selection.origin = CGPointMake((button->tag() - kFirstSegmentTag) * button->frame().size.width, 0);
        selectBGView_->setFrame(selection);
        button->setUniqueTextColor(UIColor::whiteColor());
    });
}

void QVScrollSegmentsView::itemClick(QVBtn* button) {
    // Remembered before select moves the background, so that a tap on the segment already selected
    // does not reach the handle.
    QVBtn* before = getCurrentButton();
    select(button);
    if (button && button != before && segmentHandle_) {
        segmentHandle_(static_cast<std::size_t>(button->tag() - kFirstSegmentTag));
    }
}

void QVScrollSegmentsView::swipeAction(UISwipeGestureRecognizer* recognizer) {
    QVBtn* current = getCurrentButton();
    if (!recognizer || !current) {
        return;
    }
    const std::ptrdiff_t index = current->tag() - kFirstSegmentTag;
    const std::ptrdiff_t step = recognizer->direction == UISwipeGestureRecognizerDirectionLeft ? 1 : -1;
    // At either end there is no next segment, and the swipe does nothing.
    if (QVBtn* next = segmentAt(index + step)) {
        itemClick(next);
    }
}

}  // namespace quelto
