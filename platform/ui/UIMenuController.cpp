/*
 * Works out where the edit menu and its items lie, and runs an item's action when it is pressed.
 * Nothing is stored: frame() computes the place anew from the target view on each call, and
 * itemFrames() divides that frame among the items.
 */
#include "ui/UIMenuController.h"

#include <algorithm>
#include <numeric>

#include "foundation/AppContext.h"
#include "ui/NSStringDrawing.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// Below the status bar, the menu does not go.
constexpr double kTopLimit = 20;

double itemWidth(const UIMenuItem& item) {
    return NSStringDrawing::widthOfText(item.title, UIMenuController::font()) + 2 * UIMenuController::kItemPadding;
}

}  // namespace

UIMenuController& UIMenuController::sharedMenuController() { return AppContext::current().shared<UIMenuController>(); }

void UIMenuController::setTargetRect(CGRect rect, UIView* view) {
    targetRect_ = rect;
    // The menu does not keep its target alive; frame() gives none once the view is gone.
    targetView_ = view ? view->weak_from_this() : std::weak_ptr<UIView>();
}

std::optional<CGRect> UIMenuController::frame() const {
    const std::shared_ptr<UIView> view = targetView_.lock();
    const UIWindow* window = view ? view->window() : nullptr;
    if (!visible_ || items_.empty() || !window) {
        return std::nullopt;
    }
    const CGRect target = view->convertRectToView(targetRect_, nullptr);
    const CGSize screen = window->bounds().size;
    // Capped at the screen's width, which also keeps the upper bound of the clamp below from
    // falling under 0.
    const double width = std::min(screen.width, std::accumulate(items_.begin(), items_.end(), 0.0,
                                                                [](double sum, const UIMenuItem& item) {
                                                                    return sum + itemWidth(item);
                                                                }));
    const double x = std::clamp(CGRectGetMidX(target) - width / 2, 0.0, screen.width - width);
    const double above = CGRectGetMinY(target) - kGap - kHeight;
    // A target whose top is at 100 puts the menu at 100 - 6 - 36 = 58. With its top at 50 the
    // result would be 8, above the limit, so the menu goes 6 points below the target's bottom, or
    // as low as the screen allows.
    const double y = above >= kTopLimit ? above : std::min(CGRectGetMaxY(target) + kGap, screen.height - kHeight);
    return CGRectMake(x, y, width, kHeight);
}

std::vector<CGRect> UIMenuController::itemFrames() const {
    const std::optional<CGRect> menu = frame();
    if (!menu) {
        return {};
    }
    // Items share a menu too narrow for them in proportion to their titles.
    const double natural = std::accumulate(items_.begin(), items_.end(), 0.0,
                                           [](double sum, const UIMenuItem& item) { return sum + itemWidth(item); });
    // Titles that need 400 points in a menu 320 wide give 0.8, so an item of 100 gets 80. When
    // everything fits, the scale is 1.
    const double scale = natural > 0 ? menu->size.width / natural : 0;
    std::vector<CGRect> frames;
    double x = menu->origin.x;
    for (const UIMenuItem& item : items_) {
        const double width = itemWidth(item) * scale;
        frames.push_back(CGRectMake(x, menu->origin.y, width, kHeight));
        x += width;
    }
    return frames;
}

// The first item wins among equal titles. An item without an action still hides the menu and
// counts as pressed.
bool UIMenuController::pressItem(const std::string& title) {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const UIMenuItem& item) { return item.title == title; });
    if (!visible_ || found == items_.end()) {
        return false;
    }
    visible_ = false;
    // A copy, because the action may set new menu items and so destroy the one found here.
    const auto action = found->action;
    if (action) {
        action();
    }
    return true;
}

}  // namespace quelto
