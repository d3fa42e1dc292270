/*
 * Gives a screen the same progress overlay as QVBaseView, using its static helpers with the
 * controller's view as host and baseProgressView_ as the held overlay.
 */
#include "BaseUI-Kit/QVBaseViewController.h"

namespace quelto {

// The label returned by the helper is not kept here.
void QVBaseViewController::showProgressView(const std::string& text, const UIFont& font, UIView* aboveView,
                                            const std::function<void()>& block) {
    QVBaseView::insertProgressOverlay(baseProgressView_, view(), text, font, aboveView, UIColor::fromRGB(241, 122, 93),
                                      block);
}

void QVBaseViewController::hideProgressView(const std::function<void()>& block) {
    QVBaseView::removeProgressOverlay(baseProgressView_, block);
}

}  // namespace quelto
