/*
 * Stacks child views from top to bottom and gives the box their total height; adding or removing
 * boxes doesn't call layout, so the owner does so afterwards.
 */
#include "ui/MGBox.h"

#include "ui/MGLine.h"

namespace quelto {

void MGBox::addBox(std::shared_ptr<UIView> box) {
    addSubview(box);
    boxes_.push_back(std::move(box));
}

void MGBox::removeAllBoxes() {
    for (const auto& box : boxes_) {
        box->removeFromSuperview();
    }
    boxes_.clear();
}

void MGBox::layout() {
    const double height = stackBoxes(boxes_);
    CGRect own = frame();
    own.size.height = height;
    setFrame(own);
}

double MGBox::stackBoxes(const std::vector<std::shared_ptr<UIView>>& boxes) {
    double y = 0;
    for (const auto& box : boxes) {
        // A nested box must settle its own height first, because the position of whatever follows
        // depends on it.
        if (auto* inner = dynamic_cast<MGBox*>(box.get())) {
            inner->layout();
        }
        const auto* line = dynamic_cast<const MGLine*>(box.get());
        // Margins add up rather than collapse: a bottom margin of 5 above a top margin of 8 leaves
        // 13.
        y += line ? line->topMargin() : 0;
        CGRect frame = box->frame();
        frame.origin = CGPointMake(0, y);
        box->setFrame(frame);
        y += frame.size.height + (line ? line->bottomMargin() : 0);
    }
    return y;
}

}  // namespace quelto
