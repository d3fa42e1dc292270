#pragma once
// The device: its system version and whether it is a phone or a tablet. Settable, so the
// branches for older systems and for tablets can be tested. One per application context.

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

private:
    mutable std::mutex mutex_;
    std::string systemVersion_ = "8.4";
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::Phone;
};

}  // namespace quelto
