#pragma once
// The device: its system version, whether it is a phone or a tablet, and its proximity sensor.
// Settable, so the branches for older systems and for tablets can be tested. One per
// application context.

#include <mutex>
#include <string>

namespace quelto {

enum class UIUserInterfaceIdiom { Phone, Pad };

class UIDevice {
public:
    UIDevice() = default;

    static UIDevice& currentDevice();

    // "8.4" until told otherwise.
    std::string systemVersion() const;
    void setSystemVersion(std::string version);
    // The major and minor version as a number: 8.4 for "8.4.1".
    double systemVersionNumber() const;
    // The Foundation framework's version number of the system: at most 1047.25 up to iOS 7.
    double foundationVersionNumber() const;

    UIUserInterfaceIdiom userInterfaceIdiom() const;
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom);

    // The proximity sensor, off until turned on. While it is on, each change of its state (the
    // phone brought to the ear or taken away; tests set it) is posted on the changing thread.
    static constexpr const char* kProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";
    bool isProximityMonitoringEnabled() const;
    void setProximityMonitoringEnabled(bool enabled);
    bool proximityState() const;
    void setProximityState(bool near);

private:
    mutable std::mutex mutex_;
    std::string systemVersion_ = "8.4";
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::Phone;
    bool proximityMonitoring_ = false;
    bool proximityState_ = false;
};

}  // namespace quelto
