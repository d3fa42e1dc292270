#pragma once
// The edit menu (copy, delete and the like) shown over a view. One per application context.

#include <functional>
#include <string>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class UIView;

struct UIMenuItem {
    std::string title;
    std::function<void()> action;
};

class UIMenuController {
public:
    UIMenuController() = default;

    static UIMenuController& sharedMenuController();

    bool isMenuVisible() const { return visible_; }
    void setMenuVisible(bool visible, bool /*animated*/ = false) { visible_ = visible; }
    void setTargetRect(CGRect rect, UIView* view) {
        targetRect_ = rect;
        targetView_ = view;
    }
    CGRect targetRect() const { return targetRect_; }
    const std::vector<UIMenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<UIMenuItem> items) { items_ = std::move(items); }

    // A tap on the item titled `title`; hides the menu first.
    bool pressItem(const std::string& title);

private:
    bool visible_ = false;
    CGRect targetRect_;
    UIView* targetView_ = nullptr;
    std::vector<UIMenuItem> items_;
};

}  // namespace quelto
