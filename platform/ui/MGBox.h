#pragma once
// A box of the box-and-line layout: stacks its boxes (lines or boxes) top to bottom, as wide
// as itself, keeping each line's margins, and takes their height when laid out. Main thread.

#include <memory>
#include <vector>

#include "ui/UIView.h"

namespace quelto {

class MGBox : public UIView {
public:
    explicit MGBox(CGSize size = CGSize{}) : UIView(CGRect{CGPoint{}, size}) {}

    const std::vector<std::shared_ptr<UIView>>& boxes() const { return boxes_; }
    void addBox(std::shared_ptr<UIView> box);
    void removeAllBoxes();
    // Places the boxes, inner boxes first, and takes their height.
    void layout();

    // Places `boxes` one under the other (inner boxes laid out first); gives
    // the height they take with their margins.
    static double stackBoxes(const std::vector<std::shared_ptr<UIView>>& boxes);

private:
    std::vector<std::shared_ptr<UIView>> boxes_;
};

}  // namespace quelto
