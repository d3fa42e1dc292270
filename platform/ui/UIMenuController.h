#pragma once
// The edit menu (copy, delete and the like) shown over a view. One per application context.
// The platform draws it itself: a dark bar of its items' titles above the target rect, centred
// on it and kept on the screen, below the rect when there is no room above (frame, itemFrames).
// It goes when one of its items is pressed or a finger touches the screen anywhere else.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/CGGeometry.h"
#include "ui/UIFont.h"

namespace quelto {

class UIView;

struct UIMenuItem {
    std::string title;
    std::function<void()> action;
};

class UIMenuController {
public:
    static constexpr double kHeight = 36;
    static constexpr double kItemPadding = 12;
    // Between the menu and its target rect.
    static constexpr double kGap = 6;

    UIMenuController() = default;

    static UIMenuController& sharedMenuController();
    static UIFont font() { return UIFont::systemFontOfSize(14); }

    bool isMenuVisible() const { return visible_; }
    void setMenuVisible(bool visible, bool /*animated*/ = false) { visible_ = visible; }
    void setTargetRect(CGRect rect, UIView* view);
    CGRect targetRect() const { return targetRect_; }
    const std::vector<UIMenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<UIMenuItem> items) { items_ = std::move(items); }

    // Where the menu shows in its target view's window; none while it is hidden, has no items
    // or its target view is no longer in a window.
    std::optional<CGRect> frame() const;
    // Each item's part of the menu in window coordinates, in order; none while it does not show.
    std::vector<CGRect> itemFrames() const;

    // A tap on the item titled `title`; hides the menu first.
    bool pressItem(const std::string& title);

private:
    bool visible_ = false;
    CGRect targetRect_;
    std::weak_ptr<UIView> targetView_;
    std::vector<UIMenuItem> items_;
};

}  // namespace quelto
