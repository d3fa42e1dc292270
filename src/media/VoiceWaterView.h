#pragma once
// A rising and falling water line with a wave on top: the level of the recording overlay.
// The water is a shape layer under the view's subviews, redrawn on every change and every
// animation step. It animates on a 0.02 s timer of its own from its creation; the timer stops
// when the view leaves its superview or its window, and with the view. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace quelto {

class CAShapeLayer;
class Timer;

class VoiceWaterView : public UIView {
public:
    explicit VoiceWaterView(CGRect frame = CGRectZero);
    ~VoiceWaterView() override;

    const UIColor& waterColor() const { return waterColor_; }
    void setWaterColor(const UIColor& color);
    // The water line's distance from the top edge.
    double curWavePosition() const { return curWavePosition_; }
    void setCurWavePosition(double position);
    std::int32_t waveSwing() const { return waveSwing_; }
    void setWaveSwing(std::int32_t swing);

    float amplitude() const { return amplitude_; }
    float phase() const { return phase_; }
    bool isAnimating() const;

    // One animation step.
    void tick();
    // The closed outline of the water, filled with the water colour when drawn.
    std::vector<CGPoint> waterOutline() const;

    void layoutSubviews() override;

protected:
    void didMoveToSuperview() override;

private:
    void startAnimating();
    void redraw();

    float amplitude_ = 1.5f;
    float phase_ = 0;
    bool rising_ = false;
    std::int32_t waveSwing_ = 2;
    UIColor waterColor_ = UIColor::fromRGB(0, 255, 0);
    double curWavePosition_;
    bool wasInWindow_ = false;
    std::unique_ptr<Timer> timer_;
    std::shared_ptr<CAShapeLayer> water_;
};

}  // namespace quelto
