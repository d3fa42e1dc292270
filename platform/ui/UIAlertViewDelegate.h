#pragma once
// What an alert tells its delegate.

#include <cstddef>

namespace quelto {

class UIAlertView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;

    virtual void alertViewClickedButtonAtIndex(UIAlertView* /*alertView*/, std::size_t /*buttonIndex*/) {}
    // The system cancelled the alert without a button.
    virtual void alertViewCancel(UIAlertView* /*alertView*/) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView* /*alertView*/, std::size_t /*buttonIndex*/) {}
};

}  // namespace quelto
