#pragma once
// What the QR screens' tests share, beyond the check-in screens' (activities/CheckInFixture.h):
// share URLs as the service answers them, real QR pictures drawn by the app and read back with
// ZBar, and the camera's permission granted.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "activities/CheckInFixture.h"
#include "services/AVCaptureDevice.h"
#include "services/BarcodeDecoder.h"
#include "settings/QRCodeDrawing.h"
#include "ui/UIImage.h"

namespace quelto::testing {

class QRTest : public CheckInTest {
protected:
    QRTest() { AVCaptureDevice::cameraQuestion().setStatus(AVAuthorizationStatus::Authorized); }

    static std::string sharePath(std::int64_t objectID) { return "/share/" + std::to_string(objectID) + "/shareurl/"; }
    static std::string shareAnswer(const std::string& url) {
        return envelope(200, {{"id", 88}, {"share_url", url}, {"create_time", "2026-01-02T03:04:05"}});
    }

    // The texts ZBar reads in `picture`, laid over white as printed.
    static std::vector<std::string> decoded(const UIImage& picture) {
        std::vector<std::string> texts;
        for (const BarcodeResult& found : BarcodeDecoder::decode(picture.uprightBitmap())) {
            texts.push_back(found.text);
        }
        return texts;
    }

    static std::shared_ptr<UIImage> code(const std::string& text) {
        auto picture = QRCodeDrawing::drawing(text, 400);
        EXPECT_TRUE(picture) << text;
        return picture;
    }
};

}  // namespace quelto::testing
