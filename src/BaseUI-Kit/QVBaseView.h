#pragma once
// The base of the app's views: it remembers the size it was made with, carries an enable flag
// for its subclasses, and offers a shimmering progress overlay over one of its controls, the
// removal of every subview and a darkening gradient. The overlay is owned by the view while
// it shows; a second show replaces it, so one hide always clears the screen. Its label stays
// after hiding.

#include <functional>
#include <memory>
#include <string>

#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class QVBaseView : public UIView {
public:
    explicit QVBaseView(CGRect frame = CGRectZero);

    double viewWidth;
    double viewHeight;

    bool enable() const { return enable_; }
    void setEnable(bool enable) { enable_ = enable; }

    const std::shared_ptr<QVBaseView>& progressView() const { return progressView_; }
    // None until an overlay was shown.
    const std::shared_ptr<UILabel>& getLoadingLable() const { return loadingLabel_; }
    void changeProgressCornerRadius(double radius);
    // Covers the screen with an overlay whose shimmering label sits exactly over `aboveView`,
    // in place of any overlay on show; `block` runs as the animations of a 0.3 s view
    // animation. Returns the overlay.
    std::shared_ptr<QVBaseView> showProgressView(const std::string& text, const UIFont& font, UIView* aboveView,
                                                 const std::function<void()>& block);
    // Removes the overlay, if any, then runs `block` as the animations of a 0.3 s animation.
    void hideProgressView(const std::function<void()>& block);

    void cleanSubView();
    // Clear at the top to black at 0.6 at the bottom, under everything else of the view.
    void insertGradientLayer();

    // The overlay of a view or a screen: made in `host` over the whole screen, with a label of
    // `labelColor` over `aboveView`, and kept in `overlay` in place of the one it held, which
    // leaves its parent. Returns the label.
    static std::shared_ptr<UILabel> insertProgressOverlay(std::shared_ptr<QVBaseView>& overlay, UIView* host,
                                                          const std::string& text, const UIFont& font,
                                                          UIView* aboveView, const UIColor& labelColor,
                                                          const std::function<void()>& block);
    static void removeProgressOverlay(std::shared_ptr<QVBaseView>& overlay, const std::function<void()>& block);

private:
    std::shared_ptr<QVBaseView> progressView_;
    std::shared_ptr<UILabel> loadingLabel_;
    bool enable_ = true;
};

}  // namespace quelto
