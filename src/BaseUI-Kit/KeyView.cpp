/*
 * Draws the box from one observed integer: three subviews are built once, then only hidden, shown
 * or given text. A change to the value queues a block on the main queue, and that block calls
 * updateUI to redraw from the current value.
 */
#include "BaseUI-Kit/KeyView.h"

#include <string>

#include "BaseUI-Kit/QVImageView.h"
#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

KeyView::KeyView(CGRect frame) : QVBaseView(frame) {
    // updateUI dereferences all three subviews, so they are built before the observation that
    // leads to it.
    setupUI();
    setupKVO();
}

// The observation ends first, so no change reaches a box on its way out.
KeyView::~KeyView() { kvoController_.reset(); }

void KeyView::setupUI() {
    const CGSize size = bounds().size;
    const CGRect whole = CGRectMake(0, 0, size.width, size.height);
    imageView_ = QVUtils::insertImgView(whole, UIImage::imageNamed("lock"), this);
    numLable_ = QVUtils::insertLabel(whole, "", this);
    numLable_->setTextAlignment(NSTextAlignment::Center);
    numLable_->setFont(UIFont::boldSystemFontOfSize(kDigitFontSize));
    numLable_->setTextColor(UIColor::whiteColor());
    // In a 50 by 50 box the line starts at x 5, y 48 and is 40 wide and 2 high.
    spLineView_ = QVUtils::insertSPLine(
        CGRectMake(kLineInset, size.height - kLineHeight, size.width - 2 * kLineInset, kLineHeight),
        UIColor::whiteColor(), this);
    updateUI();
}

void KeyView::updateUI() {
    const std::int32_t value = keyValue();
    const bool empty = value == kEmptyKey;
    imageView_->setHidden(!empty);
    numLable_->setHidden(empty);
    spLineView_->setHidden(empty);
    if (!empty) {
        numLable_->setText(std::to_string(value));
    }
}

void KeyView::setupKVO() {
    kvoController_ = std::make_unique<KVOController>();
    kvoController_->observe<std::int32_t>(keyValue_, [this](const std::int32_t&) {
        // The reported value is ignored: updateUI reads keyValue_ when the block runs, so after
        // quick changes to 3 and then 7, both blocks may draw 7.
        DispatchQueue::main().async([weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                static_cast<KeyView*>(self.get())->updateUI();
            }
        });
    });
}

}  // namespace quelto
