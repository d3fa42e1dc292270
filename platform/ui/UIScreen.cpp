/*
 * Guards the main screen's values with one mutex; bounds and scale are read by separate calls, so
 * a change may fall between the two.
 */
#include "ui/UIScreen.h"

#include "foundation/AppContext.h"

namespace quelto {

UIScreen& UIScreen::mainScreen() { return AppContext::current().shared<UIScreen>(); }

CGRect UIScreen::bounds() const {
    std::lock_guard lock(mutex_);
    return bounds_;
}

double UIScreen::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

void UIScreen::setBounds(CGRect bounds) {
    std::lock_guard lock(mutex_);
    bounds_ = bounds;
}

void UIScreen::setScale(double scale) {
    std::lock_guard lock(mutex_);
    scale_ = scale;
}

}  // namespace quelto
