#pragma once
// The bar at the top of a navigation stack: its colours and title style.

#include <optional>

#include "ui/TextAttributes.h"
#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace quelto {

enum class UIBarStyle { Default, Black };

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

private:
    std::optional<UIColor> barTintColor_;
    TextAttributes titleTextAttributes_;
    bool translucent_ = true;
    UIBarStyle barStyle_ = UIBarStyle::Default;
};

}  // namespace quelto
