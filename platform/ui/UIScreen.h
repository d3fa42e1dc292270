#pragma once
// The device's screen: bounds in points and the pixel scale. Settable, so layouts can be tried
// on every screen size the app supports. One per application context.

#include <mutex>

#include "ui/CGGeometry.h"

namespace quelto {

class UIScreen {
public:
    // An iPhone 6 until told otherwise: 375 by 667 points at scale 2.
    UIScreen() = default;

    static UIScreen& mainScreen();

    CGRect bounds() const;
    double scale() const;
    void setBounds(CGRect bounds);
    void setScale(double scale);

private:
    mutable std::mutex mutex_;
    CGRect bounds_ = CGRectMake(0, 0, 375, 667);
    double scale_ = 2.0;
};

}  // namespace quelto
