#pragma once
// The scroller of the box-and-line layout: a vertically scrolling view whose boxes stack top
// to bottom; layout sizes its content to them. Main thread.

#include <memory>
#include <vector>

#include "ui/UIScrollView.h"

namespace quelto {

class MGScrollView : public UIScrollView {
public:
    explicit MGScrollView(CGRect frame = CGRectZero) : UIScrollView(frame) {}

    const std::vector<std::shared_ptr<UIView>>& boxes() const { return boxes_; }
    void addBox(std::shared_ptr<UIView> box);
    void removeAllBoxes();
    void layout();

private:
    std::vector<std::shared_ptr<UIView>> boxes_;
};

}  // namespace quelto
