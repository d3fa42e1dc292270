#pragma once
// The base of the app's views: it remembers the size it was made with and carries an enable
// flag for its subclasses.

#include "ui/UIView.h"

namespace quelto {

class QVBaseView : public UIView {
public:
    explicit QVBaseView(CGRect frame = CGRectZero)
        : UIView(frame), viewWidth(frame.size.width), viewHeight(frame.size.height) {}

    double viewWidth;
    double viewHeight;

    bool enable() const { return enable_; }
    void setEnable(bool enable) { enable_ = enable; }

private:
    bool enable_ = true;
};

}  // namespace quelto
