/*
 * Holds what a bar button shows and runs its action with the item itself as the argument. Each
 * constructor fills one of title, picture and custom view and leaves the other two empty. The
 * custom view one takes no action, so press returns false on such an item until setAction supplies
 * one.
 */
#pragma once
// A button of a navigation bar: a title, a picture or a custom view, and the action it sends
// when pressed.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIView.h"

namespace quelto {

enum class UIBarButtonItemStyle { Plain, Bordered, Done };

class UIBarButtonItem {
public:
    using Action = std::function<void(UIBarButtonItem*)>;

    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action)
        : title_(std::move(title)), style_(style), action_(std::move(action)) {}
    UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action)
        : image_(std::move(image)), style_(style), action_(std::move(action)) {}
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<UIImage>& image() const { return image_; }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    UIBarButtonItemStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) { tintColor_ = color; }
    void setAction(Action action) { action_ = std::move(action); }

    // A tap on the item: sends its action when enabled.
    bool press() {
        // Calling an empty std::function throws, so an item without an action is refused just like
        // a disabled one.
        if (!enabled_ || !action_) {
            return false;
        }
        // A copy is run because the action may call setAction on this same item, which would
        // otherwise replace the function while it is still executing.
        const Action action = action_;
        action(this);
        return true;
    }

private:
    std::string title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIView> customView_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    Action action_;
    std::optional<UIColor> tintColor_;
    bool enabled_ = true;
};

}  // namespace quelto
