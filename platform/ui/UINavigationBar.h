#pragma once
// The bar at the top of a navigation stack: its colours and title style, and the items it shows
// (the top screen's, and the one under it for the back button), which its stack sets. The
// platform draws the bar's items itself; they are no views of the tree.

#include <memory>
#include <optional>
#include <utility>

#include "ui/TextAttributes.h"
#include "ui/UIColor.h"
#include "ui/UINavigationItem.h"
#include "ui/UIView.h"

namespace quelto {

enum class UIBarStyle { Default, Black };
// The bar's heights: a phone lying sideways has the lower one.
enum class UIBarMetrics { Default, LandscapePhone };

class UIImage;

class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(CGRect frame = CGRectZero) : UIView(frame) {}

    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = color; }
    const TextAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(TextAttributes attributes) { titleTextAttributes_ = std::move(attributes); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) { barStyle_ = style; }
    const std::shared_ptr<UIImage>& backgroundImageForBarMetrics(UIBarMetrics metrics) const {
        return metrics == UIBarMetrics::Default ? backgroundImage_ : landscapePhoneBackgroundImage_;
    }
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
        (metrics == UIBarMetrics::Default ? backgroundImage_ : landscapePhoneBackgroundImage_) = std::move(image);
    }
    // The line under the bar; none: the platform's hairline.
    const std::shared_ptr<UIImage>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); }

    // Each lives as long as its screen does.
    std::shared_ptr<const UINavigationItem> topItem() const { return topItem_.lock(); }
    std::shared_ptr<const UINavigationItem> backItem() const { return backItem_.lock(); }
    void setItems(std::weak_ptr<const UINavigationItem> top, std::weak_ptr<const UINavigationItem> back) {
        topItem_ = std::move(top);
        backItem_ = std::move(back);
    }

private:
    std::optional<UIColor> barTintColor_;
    TextAttributes titleTextAttributes_;
    bool translucent_ = true;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIImage> landscapePhoneBackgroundImage_;
    std::shared_ptr<UIImage> shadowImage_;
    std::weak_ptr<const UINavigationItem> topItem_;
    std::weak_ptr<const UINavigationItem> backItem_;
};

}  // namespace quelto
