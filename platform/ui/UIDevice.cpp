/*
 * Keeps the device's settable properties behind one mutex, so threads can read and write them
 * concurrently. The shared instance belongs to the current AppContext, and a change of the
 * proximity state is announced through the notification center.
 */
#include "ui/UIDevice.h"

#include <cstdlib>

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"

namespace quelto {

UIDevice& UIDevice::currentDevice() { return AppContext::current().shared<UIDevice>(); }

std::string UIDevice::systemVersion() const {
    std::lock_guard lock(mutex_);
    return systemVersion_;
}

void UIDevice::setSystemVersion(std::string version) {
    std::lock_guard lock(mutex_);
    systemVersion_ = std::move(version);
}

double UIDevice::systemVersionNumber() const {
    const std::string version = systemVersion();
    const std::size_t firstDot = version.find('.');
    // Keeps major and minor only: "7.1.2" is cut to "7.1" and gives 7.1. Without a second dot the
    // whole string is parsed, and text that does not start with a number gives 0.
    const std::size_t secondDot = firstDot == std::string::npos ? firstDot : version.find('.', firstDot + 1);
    return std::strtod(version.substr(0, secondDot).c_str(), nullptr);
}

double UIDevice::foundationVersionNumber() const {
    // The last iOS 7 release carries 1047.25; iOS 8.0 carries 1140.11.
    return systemVersionNumber() < 8 ? 1047.25 : 1140.11;
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    std::lock_guard lock(mutex_);
    return idiom_;
}

void UIDevice::setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) {
    std::lock_guard lock(mutex_);
    idiom_ = idiom;
}

bool UIDevice::isProximityMonitoringEnabled() const {
    std::lock_guard lock(mutex_);
    return proximityMonitoring_;
}

void UIDevice::setProximityMonitoringEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    proximityMonitoring_ = enabled;
}

bool UIDevice::proximityState() const {
    std::lock_guard lock(mutex_);
    return proximityState_;
}

void UIDevice::setProximityState(bool near) {
    {
        std::lock_guard lock(mutex_);
        // Reports are ignored while monitoring is off, and repeating the same state posts nothing.
        if (!proximityMonitoring_ || proximityState_ == near) {
            return;
        }
        proximityState_ = near;
    }
    // Posted after the inner scope has released the mutex, so an observer can call proximityState
    // without meeting a lock held here.
    NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification);
}

}  // namespace quelto
