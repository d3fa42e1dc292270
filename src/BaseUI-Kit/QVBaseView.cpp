/*
 * Builds and removes the shimmering progress overlay, and adds two helpers for subviews and a
 * gradient. The static insertProgressOverlay and removeProgressOverlay do the work on an overlay
 * pointer owned by the caller, so a view and a screen can share them; the member methods pass
 * progressView_. At most one overlay is held per pointer, and the caller's block is animated after
 * the overlay has been added or removed.
 */
#include "BaseUI-Kit/QVBaseView.h"

#include "core/QVUtils.h"
#include "ui/CAGradientLayer.h"
#include "ui/ShimmeringView.h"

namespace quelto {

namespace {

// The overlay's animation length, a single-precision value as the animations take it.
constexpr double kOverlayAnimationSeconds = 0.3f;

// Calling an empty std::function throws, so a missing block is replaced by one that does nothing.
void animate(const std::function<void()>& block) {
    UIView::animateWithDuration(kOverlayAnimationSeconds, block ? block : [] {});
}

// Takes the holder's own pointer by reference, so it is null afterwards and a second call does
// nothing.
void dropOverlay(std::shared_ptr<QVBaseView>& overlay) {
    if (overlay) {
        overlay->removeFromSuperview();
        overlay.reset();
    }
}

}  // namespace

QVBaseView::QVBaseView(CGRect frame) : UIView(frame), viewWidth(frame.size.width), viewHeight(frame.size.height) {}

// Works on the latest label only: every show makes a new one, so the radius has to be set again
// after each showProgressView.
void QVBaseView::changeProgressCornerRadius(double radius) {
    if (loadingLabel_) {
        loadingLabel_->layer().cornerRadius = radius;
        loadingLabel_->setClipsToBounds(true);
    }
}

std::shared_ptr<UILabel> QVBaseView::insertProgressOverlay(std::shared_ptr<QVBaseView>& overlay, UIView* host,
                                                           const std::string& text, const UIFont& font,
                                                           UIView* aboveView, const UIColor& labelColor,
                                                           const std::function<void()>& block) {
    // An overlay left on show would cover the screen for good once its holder forgot it.
    dropOverlay(overlay);
    const CGSize screen = QVUtils::screenSize();
    overlay = QVUtils::insertView(CGRectMake(0, 0, screen.width, screen.height), host);
    // frame() is in the coordinates of aboveView's parent, so the label lines up when aboveView is
    // a direct subview of host. Without aboveView the label gets an empty rectangle.
    auto shimmering = std::make_shared<ShimmeringView>(aboveView ? aboveView->frame() : CGRectZero);
    overlay->addSubview(shimmering);
    // The label sits inside the shimmering view, hence bounds: for a control at (20, 300) sized
    // 280 by 44 it starts at (0, 0) with that size.
    auto label = std::make_shared<UILabel>(shimmering->bounds());
    label->setText(text);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(labelColor);
    shimmering->setContentView(label);
    shimmering->setShimmering(true);
    animate(block);
    return label;
}

void QVBaseView::removeProgressOverlay(std::shared_ptr<QVBaseView>& overlay, const std::function<void()>& block) {
    dropOverlay(overlay);
    animate(block);
}

std::shared_ptr<QVBaseView> QVBaseView::showProgressView(const std::string& text, const UIFont& font,
                                                         UIView* aboveView, const std::function<void()>& block) {
    loadingLabel_ =
        insertProgressOverlay(progressView_, this, text, font, aboveView, UIColor::fromRGB(237, 132, 136), block);
    return progressView_;
}

void QVBaseView::hideProgressView(const std::function<void()>& block) { removeProgressOverlay(progressView_, block); }

void QVBaseView::cleanSubView() {
    // The list is copied first, since each removal changes the view's own children while the loop
    // runs.
    const std::vector<std::shared_ptr<UIView>> children = subviews();
    for (const auto& child : children) {
        child->removeFromSuperview();
    }
}

// Sized from the bounds at the time of the call, and each call adds another layer: two of them
// darken the bottom edge to 1 - 0.4 * 0.4 = 0.84.
void QVBaseView::insertGradientLayer() {
    auto gradient = CAGradientLayer::layer();
    gradient->bounds = bounds();
    gradient->frame = bounds();
    gradient->borderWidth = 0;
    gradient->colors = {UIColor::clearColor(), UIColor::blackColor().colorWithAlphaComponent(0.6f)};
    layer().insertSublayer(std::move(gradient), 0);
}

}  // namespace quelto
