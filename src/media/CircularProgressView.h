#pragma once
// A ring that fills clockwise with the progress (0 to 1): the download ring of the voice views.

#include <algorithm>
#include <memory>

#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace quelto {

class CircularProgressView : public UIView {
public:
    explicit CircularProgressView(CGRect frame = CGRectZero) : UIView(frame) { setBackgroundColor(UIColor::clearColor()); }

    // The grey-and-blue ring of a voice bubble (chats and comments), which lets touches through.
    static std::shared_ptr<CircularProgressView> voiceBubbleRing() {
        auto ring = std::make_shared<CircularProgressView>();
        ring->trackTintColor = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
        ring->progressTintColor = UIColor::fromRGB(78, 131, 168);
        ring->setUserInteractionEnabled(false);
        return ring;
    }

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
