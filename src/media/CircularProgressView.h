#pragma once
// A ring that fills clockwise with the progress (0 to 1): the download ring of the voice views.

#include <algorithm>

#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace quelto {

class CircularProgressView : public UIView {
public:
    explicit CircularProgressView(CGRect frame = CGRectZero) : UIView(frame) { setBackgroundColor(UIColor::clearColor()); }

    double progress() const { return progress_; }
    void setProgress(double progress) { progress_ = std::clamp(progress, 0.0, 1.0); }

    UIColor trackTintColor = UIColor::fromRGB(242, 242, 242);
    UIColor progressTintColor = UIColor::whiteColor();
    // The ring's width as a part of the radius.
    double thicknessRatio = 0.1;

private:
    double progress_ = 0;
};

}  // namespace quelto
