#pragma once
// A ring that fills clockwise from the top with the progress (0 to 1): the download ring of the
// voice views and of the image browser's pages. It draws itself with two shape layers, the
// track and the filled arc, redrawn when the progress or the size changes.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "ui/CAAnimation.h"
#include "ui/CAShapeLayer.h"
#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace quelto {

class CircularProgressView : public UIView {
public:
    explicit CircularProgressView(CGRect frame = CGRectZero) : UIView(frame) {
        setBackgroundColor(UIColor::clearColor());
        layer().addSublayer(track_);
        layer().addSublayer(arc_);
        redraw();
    }

    // The grey-and-blue ring of a voice bubble (chats and comments), which lets touches through.
    static std::shared_ptr<CircularProgressView> voiceBubbleRing() {
        auto ring = std::make_shared<CircularProgressView>();
        ring->trackTintColor = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
        ring->progressTintColor = UIColor::fromRGB(78, 131, 168);
        ring->setUserInteractionEnabled(false);
        ring->redraw();
        return ring;
    }

    double progress() const { return progress_; }
    void setProgress(double progress) {
        progress_ = std::clamp(progress, 0.0, 1.0);
        redraw();
    }

    // A ring that waits without a measure turns round once every `turnSeconds`; the turn is
    // recorded on the layer under kSpinKey.
    static constexpr const char* kSpinKey = "spin";
    bool isIndeterminate() const { return layer().animationForKey(kSpinKey) != nullptr; }
    void setIndeterminate(bool spinning, double turnSeconds = 1.0) {
        if (!spinning) {
            layer().removeAnimationForKey(kSpinKey);
            return;
        }
        auto turn = CAKeyframeAnimation::animationWithKeyPath("transform.rotation");
        turn->duration = turnSeconds;
        layer().addAnimation(std::move(turn), kSpinKey);
    }

    // Read when the ring is next drawn (its next progress or layout).
    UIColor trackTintColor = UIColor::colorWithWhite(1, 0.3);
    UIColor progressTintColor = UIColor::whiteColor();
    // The ring's width as a part of the radius.
    double thicknessRatio = 0.1;

    void layoutSubviews() override { redraw(); }

    // The outline of the part of a ring `size` across (`thickness` a part of its radius) from the
    // top clockwise through `fraction` of a turn: the outer edge forwards, then the inner edge
    // back, so a whole ring keeps its hole.
    static std::vector<CGPoint> ringOutline(CGSize size, double thickness, double fraction) {
        constexpr int kSegmentsPerTurn = 72;
        std::vector<CGPoint> outline;
        const double outer = std::min(size.width, size.height) / 2;
        const double inner = outer * (1 - std::clamp(thickness, 0.0, 1.0));
        const int segments = static_cast<int>(std::ceil(kSegmentsPerTurn * fraction));
        if (outer <= 0 || segments == 0) {
            return outline;
        }
        const auto pointAt = [&](double radius, int step) {
            const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * fraction * step / segments;
            return CGPointMake(size.width / 2 + radius * std::cos(angle), size.height / 2 + radius * std::sin(angle));
        };
        for (int step = 0; step <= segments; ++step) {
            outline.push_back(pointAt(outer, step));
        }
        for (int step = segments; step >= 0; --step) {
            outline.push_back(pointAt(inner, step));
        }
        return outline;
    }

private:
    void redraw() {
        const CGSize size = bounds().size;
        track_->frame = CGRect{{}, size};
        track_->path = ringOutline(size, thicknessRatio, 1);
        track_->fillColor = trackTintColor;
        arc_->frame = CGRect{{}, size};
        arc_->path = ringOutline(size, thicknessRatio, progress_);
        arc_->fillColor = progressTintColor;
    }

    double progress_ = 0;
    std::shared_ptr<CAShapeLayer> track_ = CAShapeLayer::layer();
    std::shared_ptr<CAShapeLayer> arc_ = CAShapeLayer::layer();
};

}  // namespace quelto
