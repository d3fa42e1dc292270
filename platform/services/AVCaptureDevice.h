#pragma once
// Stand-in for the capture devices, as far as the camera access question goes. One per
// application context.

#include <functional>
#include <string>

#include "services/PrivacyQuestion.h"

namespace quelto {

inline constexpr const char* AVMediaTypeVideo = "vide";

class AVCaptureDevice {
public:
    AVCaptureDevice() = default;

    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
    // The answer arrives on another thread.
    static void requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler);

    // The camera's question, for the platform layer and tests.
    static PrivacyQuestion& cameraQuestion();

private:
    PrivacyQuestion camera_;
};

}  // namespace quelto
