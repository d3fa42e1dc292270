/*
 * Draws water as one filled path whose top edge is a sine curve. A timer step changes the
 * amplitude and the phase, and redraw() rebuilds the path from them and the current bounds; the
 * setters and layout use the same route. A non-null timer_ is what animating means.
 */
#include "media/VoiceWaterView.h"

#include <cmath>
#include <numbers>

#include "foundation/Timer.h"
#include "ui/CAShapeLayer.h"

namespace quelto {
namespace {

const Duration kTickInterval =
    std::chrono::duration_cast<Duration>(std::chrono::duration<double>(static_cast<double>(0.02f)));

}  // namespace

VoiceWaterView::VoiceWaterView(CGRect frame)
    : UIView(frame), curWavePosition_(frame.size.height / 2), water_(CAShapeLayer::layer()) {
    setBackgroundColor(UIColor::whiteColor());
    layer().addSublayer(water_);
    redraw();
    startAnimating();
}

void VoiceWaterView::setWaterColor(const UIColor& color) {
    waterColor_ = color;
    redraw();
}

void VoiceWaterView::setCurWavePosition(double position) {
    curWavePosition_ = position;
    redraw();
}

void VoiceWaterView::setWaveSwing(std::int32_t swing) {
    waveSwing_ = swing;
    redraw();
}

void VoiceWaterView::layoutSubviews() { redraw(); }

void VoiceWaterView::redraw() {
    water_->frame = CGRect{{}, bounds().size};
    water_->path = waterOutline();
    water_->fillColor = waterColor_;
}

VoiceWaterView::~VoiceWaterView() = default;

bool VoiceWaterView::isAnimating() const { return timer_ != nullptr; }

void VoiceWaterView::startAnimating() {
    if (!timer_) {
        timer_ = Timer::scheduled(kTickInterval, true, [this] { tick(); });
    }
}

void VoiceWaterView::didMoveToSuperview() {
    if (superview() == nullptr) {
        timer_.reset();
        // Forgetting the window lets a view that is added again wait for its new window without
        // being stopped as off screen.
        wasInWindow_ = false;
    } else {
        startAnimating();
    }
}

void VoiceWaterView::tick() {
    // A view that was on screen and no longer is has nobody to animate for.
    if (window() != nullptr) {
        // Until this is first set the timer keeps running, so a view created before it is shown
        // still animates.
        wasInWindow_ = true;
    } else if (wasInWindow_) {
        timer_.reset();
        return;
    }
    // The amplitude swings between 1 and 1.5 in steps of 0.01, about 50 steps or one second each
    // way. The limits are tested with <= and >= because float steps need not land on them exactly.
    amplitude_ = static_cast<float>(amplitude_ + (rising_ ? 0.01 : -0.01));
    if (amplitude_ <= 1) {
        rising_ = true;
    }
    if (amplitude_ >= 1.5) {
        rising_ = false;
    }
    phase_ = static_cast<float>(phase_ + 0.1);
    redraw();
}

std::vector<CGPoint> VoiceWaterView::waterOutline() const {
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    const auto top = static_cast<float>(curWavePosition_);
    std::vector<CGPoint> outline{{0, top}};
    // One point per unit of width, with half a sine period across the whole. The curve strays from
    // the water line by at most amplitude times swing, 1.5 * 2 = 3 with the initial values. A
    // width of 0 skips the loop and so the division.
    for (double x = 0; x < width; x += 1) {
        const double y =
            amplitude_ * std::sin(x / width * std::numbers::pi + phase_ * 4 / std::numbers::pi) * waveSwing_ + top;
        outline.push_back({x, y});
    }
    // Down the right side, along the bottom and back to the first point closes the shape, so the
    // fill lies below the wave.
    outline.push_back({width, height});
    outline.push_back({0, height});
    outline.push_back({0, top});
    return outline;
}

}  // namespace quelto
