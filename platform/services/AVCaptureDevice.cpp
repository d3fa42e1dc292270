/*
 * Answers the camera access calls from the single PrivacyQuestion held by the context's
 * AVCaptureDevice; the media type is ignored, so whatever type is passed shares the camera's
 * status and answer.
 */
#include "services/AVCaptureDevice.h"

#include "foundation/AppContext.h"

namespace quelto {

PrivacyQuestion& AVCaptureDevice::cameraQuestion() { return AppContext::current().shared<AVCaptureDevice>().camera_; }

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& /*mediaType*/) {
    return cameraQuestion().status();
}

void AVCaptureDevice::requestAccessForMediaType(const std::string& /*mediaType*/,
                                                std::function<void(bool granted)> handler) {
    cameraQuestion().request(std::move(handler));
}

}  // namespace quelto
