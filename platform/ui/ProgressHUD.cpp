/*
 * Measures and places the contents of a progress panel, and shows or hides it at once, after a
 * delay or around a background block. The layout is computed afresh from the mode, texts and
 * bounds whenever it is asked for, and the custom view is placed from that same result. Showing
 * and hiding only switch the hidden flag, since the animated argument has no effect here. Hiding
 * may also detach the view from its parent.
 */
#include "ui/ProgressHUD.h"

#include <algorithm>
#include <chrono>

#include "foundation/DispatchQueue.h"
#include "ui/NSStringDrawing.h"

namespace quelto {

ProgressHUD::ProgressHUD(CGRect frame) : UIView(frame) { setHidden(true); }

ProgressHUD::~ProgressHUD() = default;

namespace {

constexpr double kHUDMargin = 20;
constexpr double kHUDPadding = 4;
constexpr double kHUDSpinnerSide = 37;

CGSize hudTextSize(const std::string& text, const UIFont& font, double width, int lines) {
    const NSStringDrawing::Layout layout{NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
                                         lines == 1 ? NSLineBreakMode::ByTruncatingTail : NSLineBreakMode::ByWordWrapping,
                                         lines};
    return NSStringDrawing::boundingRectWithSize(text, CGSizeMake(width, CGFLOAT_MAX), font, layout).size;
}

}  // namespace

// Sizes the content first, then the panel around it, then stacks the parts. In 320 by 480 with the
// spinner, a label of 80 by 20 and no details, the content is 80 by 37 + 4 + 20 = 61, so the panel
// is 120 by 101 at (100, 189.5), the spinner starts at y 209.5 and the label at 250.5.
ProgressHUD::Parts ProgressHUD::parts() const {
    const CGRect bounds = this->bounds();
    // Two margins inside the panel and two outside it: a width of 320 leaves 240 for text.
    const double textWidth = std::max(0.0, bounds.size.width - 4 * kHUDMargin);
    CGSize indicator{};
    if (mode == ProgressHUDMode::Indeterminate) {
        indicator = CGSizeMake(kHUDSpinnerSide, kHUDSpinnerSide);
    } else if (mode == ProgressHUDMode::CustomView && customView_) {
        indicator = customView_->bounds().size;
    }
    const CGSize label = hudTextSize(labelText, labelFont(), textWidth, 1);
    const CGSize details = hudTextSize(detailsLabelText, detailsLabelFont(), textWidth, 0);
    const double contentWidth = std::max({indicator.width, label.width, details.width});
    double contentHeight = indicator.height;
    for (const double height : {label.height, details.height}) {
        if (height > 0) {
            // Padding is added only below something that has height, so a panel of text alone has
            // no gap at its top.
            contentHeight += (contentHeight > 0 ? kHUDPadding : 0) + height;
        }
    }
    Parts parts;
    parts.panel = CGRectMake(CGRectGetMidX(bounds) - contentWidth / 2 - kHUDMargin,
                             CGRectGetMidY(bounds) - contentHeight / 2 - kHUDMargin, contentWidth + 2 * kHUDMargin,
                             contentHeight + 2 * kHUDMargin);
    double y = CGRectGetMinY(parts.panel) + kHUDMargin;
    // Each call moves `y` down, so the calls below must run from top to bottom. A part without
    // height gets an empty frame and uses up no padding.
    const auto place = [&](CGSize size) {
        if (size.height <= 0) {
            return CGRectZero;
        }
        const CGRect frame = CGRectMake(CGRectGetMidX(bounds) - size.width / 2, y, size.width, size.height);
        y += size.height + kHUDPadding;
        return frame;
    };
    parts.indicator = place(indicator);
    parts.label = place(label);
    parts.details = place(details);
    return parts;
}

void ProgressHUD::layoutSubviews() {
    if (customView_) {
        // Only the origin comes from the layout. The view keeps its size, because parts() measures
        // the indicator from it.
        const CGRect indicator = parts().indicator;
        customView_->setFrame(CGRectMake(indicator.origin.x, indicator.origin.y, customView_->bounds().size.width,
                                         customView_->bounds().size.height));
    }
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(UIView* view, bool animated) {
    // Without a view the HUD has an empty frame and no parent, so the returned pointer is what
    // keeps it alive.
    auto hud = std::make_shared<ProgressHUD>(view ? view->bounds() : CGRectZero);
    if (view) {
        view->addSubview(hud);
    }
    hud->show(animated);
    return hud;
}

ProgressHUD* ProgressHUD::HUDForView(UIView* view) {
    if (!view) {
        return nullptr;
    }
    const auto& subviews = view->subviews();
    // Goes backwards through the direct subviews, so the last one added is found first; a hidden
    // HUD counts too.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto* hud = dynamic_cast<ProgressHUD*>(it->get())) {
            return hud;
        }
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(UIView* view, bool animated) {
    ProgressHUD* hud = HUDForView(view);
    if (hud) {
        // Overrides the owner's choice, so a HUD hidden this way always leaves its view. The
        // result tells whether one was found, not whether it was visible.
        hud->removeFromSuperViewOnHide = true;
        hud->hide(animated);
    }
    return hud != nullptr;
}

void ProgressHUD::setCustomView(std::shared_ptr<UIView> view) {
    if (customView_) {
        customView_->removeFromSuperview();
    }
    customView_ = std::move(view);
    if (customView_) {
        addSubview(customView_);
    }
    setNeedsLayout();
}

void ProgressHUD::show(bool /*animated*/) {
    shown_ = true;
    setHidden(false);
    setNeedsLayout();
}

void ProgressHUD::hide(bool /*animated*/) {
    hideTimer_.reset();
    shown_ = false;
    setHidden(true);
    // Stays the last step, because leaving the parent may release the last reference to this
    // object.
    if (removeFromSuperViewOnHide) {
        removeFromSuperview();
    }
}

void ProgressHUD::hide(bool animated, double afterDelay) {
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(afterDelay));
    // The HUD holds the timer, and a later call replaces it with its own.
    hideTimer_ = Timer::scheduled(wait, false, [this, animated] { hide(animated); });
}

void ProgressHUD::showWhileExecuting(std::function<void()> block, bool animated, std::function<void()> completion) {
    show(animated);
    // Held weakly so that the running block does not keep a discarded HUD alive; `completion` runs
    // even when the HUD is gone by then.
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    DispatchQueue::global().async([block = std::move(block), weakSelf, animated, completion = std::move(completion)] {
        if (block) {
            block();
        }
        DispatchQueue::main().async([weakSelf, animated, completion] {
            if (auto self = std::static_pointer_cast<ProgressHUD>(weakSelf.lock())) {
                self->hide(animated);
            }
            if (completion) {
                completion();
            }
        });
    });
}

}  // namespace quelto
