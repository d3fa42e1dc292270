/*
 * Draws a number on a dark rounded card with a seam across its middle and flips the card when the
 * number is set. The constructor builds the views and then observes number_. A change queues
 * updateCountDownLableText on the main queue, which swaps the label in the container for a fresh
 * one made from the current number.
 */
#include "BaseUI-Kit/QVCountDownAtomView.h"

#include <cstdio>

#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"

namespace quelto {

namespace {
constexpr UIColor kCellColor = UIColor::fromRGB(50, 50, 50);
constexpr double kFlipSeconds = 0.3;
}  // namespace

QVCountDownAtomView::QVCountDownAtomView(CGRect frame) : QVBaseView(frame) {
    setupUI();
    setupKVO();
}

QVCountDownAtomView::~QVCountDownAtomView() {
    logFunctionAndLine();
    base_cleanKVO();
}

void QVCountDownAtomView::setupUI() {
    const CGSize size = bounds().size;
    layer().shadowColor = kCellColor;
    layer().shadowOffset = CGSizeMake(0, 3);
    layer().shadowOpacity = 0.5;
    countDownContainView_ = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), this);
    countDownContainView_->layer().cornerRadius = 2;
    // The clipping is on this inner container because clipping the cell itself would cut off its
    // shadow.
    countDownContainView_->setClipsToBounds(true);
    countDownContainView_->addSubview(getCountDownLableView());
    // In a cell 40 high the seam starts at 19 and is 2 high. The dark strip leaves 1 pt of the
    // white one visible at each end. Both belong to the cell, not the container, so a flip leaves
    // them in place.
    const double seamY = (size.height - 2) / 2;
    QVUtils::insertLabel(CGRectMake(0, seamY, size.width, 2), "", this)->setBackgroundColor(UIColor::whiteColor());
    QVUtils::insertLabel(CGRectMake(1, seamY, size.width - 2, 2), "", this)->setBackgroundColor(kCellColor);
}

std::shared_ptr<UILabel> QVCountDownAtomView::getCountDownLableView() {
    const CGSize size = countDownContainView_->bounds().size;
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, size.width, size.height));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::boldSystemFontOfSize(18));
    label->setBackgroundColor(kCellColor);
    char digits[32];
    // Pads to two digits but does not cut: 7 gives "07" and 123 gives "123".
    std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(number()));
    label->setText(digits);
    return label;
}

void QVCountDownAtomView::updateCountDownLableText() {
    const auto& shown = countDownContainView_->subviews();
    if (shown.empty()) {
        countDownContainView_->addSubview(getCountDownLableView());
        return;
    }
    // The transition takes the old label out of the container and puts the new one in, so the
    // front subview is again the label on show.
    UIView::transitionFromView(shown.front().get(), getCountDownLableView(), kFlipSeconds,
                               UIViewAnimationOptionTransitionFlipFromTop);
}

// Dropping the controller ends all its observations.
void QVCountDownAtomView::base_cleanKVO() { kvoController_.reset(); }

void QVCountDownAtomView::base_setupKVO() {
    base_cleanKVO();
    kvoController_ = std::make_unique<KVOController>();
}

void QVCountDownAtomView::setupKVO() {
    base_setupKVO();
    // The observation ends with the cell; the flip it schedules checks that the cell is still there.
    kvoController_->observe<std::int64_t>(number_, [this](const std::int64_t&) {
        // The weak reference is taken when a change arrives, since no shared_ptr owns the cell yet
        // while the constructor runs setupKVO.
        std::weak_ptr<UIView> weak = weak_from_this();
        DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) {
                static_cast<QVCountDownAtomView*>(self.get())->updateCountDownLableText();
            }
        });
    });
}

}  // namespace quelto
