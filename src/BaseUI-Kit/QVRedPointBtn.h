#pragma once
// A QVBtn with a small round dot that marks new content.

#include <memory>

#include "BaseUI-Kit/QVBtn.h"
#include "ui/UIImageView.h"

namespace quelto {

class QVRedPointBtn : public QVBtn {
public:
    explicit QVRedPointBtn(CGRect frame = CGRectZero) : QVBtn(frame) {}

    // Shows the 6 pt dot 10 pt from the top and right edges, or removes it.
    void showRedImageView(bool show);
    // Both do nothing while the dot is not shown.
    void changeRedImageViewFrame(CGRect frame);
    void changeImageViewColor(const UIColor& color);

    // The dot, present only while shown.
    UIImageView* redPointImageView() const { return redPointImageView_.get(); }

private:
    std::shared_ptr<UIImageView> redPointImageView_;
};

}  // namespace quelto
