/*
 * Keeps its boxes in a list beside the subviews, so that layout can stack them in order and take
 * the resulting height as the content height.
 */
#include "ui/MGScrollView.h"

#include "ui/MGBox.h"

namespace quelto {

void MGScrollView::addBox(std::shared_ptr<UIView> box) {
    addSubview(box);
    boxes_.push_back(std::move(box));
}

void MGScrollView::removeAllBoxes() {
    for (const auto& box : boxes_) {
        box->removeFromSuperview();
    }
    boxes_.clear();
}

void MGScrollView::layout() {
    setContentSize(CGSizeMake(frame().size.width, MGBox::stackBoxes(boxes_)));
}

}  // namespace quelto
