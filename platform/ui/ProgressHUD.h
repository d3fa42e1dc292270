#pragma once
// The progress HUD (a published component): a panel over a view with a spinner, a custom view
// or text only, and a label. It can hide itself after a delay on the clock, or run a block off
// the main thread and hide when the block returns. Its panel, spinner and labels are drawn by
// the platform (ScreenChrome); the custom view is its subview, placed in the spinner's stead.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Timer.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIView.h"

namespace quelto {

enum class ProgressHUDMode { Indeterminate, CustomView, Text };

class ProgressHUD : public UIView {
public:
    // Where the parts go, in the HUD's own coordinates: the panel in the middle, and in it the
    // indicator (the spinner or the custom view) above the label and the details label. A
    // part that is not shown is empty.
    struct Parts {
        CGRect panel;
        CGRect indicator;
        CGRect label;
        CGRect details;
    };

    explicit ProgressHUD(CGRect frame);
    ~ProgressHUD() override;

    static UIFont labelFont() { return UIFont::boldSystemFontOfSize(16); }
    static UIFont detailsLabelFont() { return UIFont::boldSystemFontOfSize(12); }
    Parts parts() const;
    void layoutSubviews() override;

    // A new HUD covering `view`, shown at once.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(UIView* view, bool animated);
    // The newest HUD inside `view`, if any.
    static ProgressHUD* HUDForView(UIView* view);
    static bool hideHUDForView(UIView* view, bool animated);

    ProgressHUDMode mode = ProgressHUDMode::Indeterminate;
    std::string labelText;
    std::string detailsLabelText;
    std::optional<UIColor> color;  // the panel's colour; none means black at `opacity`
    double opacity = 0.8;
    // The label's own background, drawn behind its text with rounded corners; none: clear.
    std::optional<UIColor> labelBackgroundColor;
    double labelCornerRadius = 0;
    bool removeFromSuperViewOnHide = true;

    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isShown() const { return shown_; }

    // Shows the HUD, runs `block` on the global queue and hides it on the main queue when the
    // block returns; `completion` runs after the hide.
    void showWhileExecuting(std::function<void()> block, bool animated, std::function<void()> completion = {});

private:
    std::shared_ptr<UIView> customView_;
    std::unique_ptr<Timer> hideTimer_;
    bool shown_ = false;
};

}  // namespace quelto
