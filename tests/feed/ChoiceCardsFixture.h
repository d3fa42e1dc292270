#pragma once
// What the vote and activity card tests share: a signed-in user on a fake server, a window
// whose screen shows the toasts and holds the card, posts, times relative to now, and
// pictures in the photo album.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAsset.h"
#include "services/ALAssetsLibrary.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"
#include "ui/ToastView.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

class ChoiceCardsTest : public RestTest {
public:
    static constexpr std::int64_t kSignedInUserID = 42;
    static constexpr double kCardWidth = 363;  // a 375-point table less the row's margins

protected:
    ChoiceCardsTest() {
        NetWorkCore::sharedInstance().setTokenProvider([] {
            return std::optional<NetWorkCore::Token>({"Bearer", "secret"});
        });
        setSignedInUser(kSignedInUserID);
        // Signed in, so that a 401 speaks of this user's token.
        GlobalData::sharedInstance().logined.set(true);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        expiry_ = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [this](const Notification&) {
                ++tokenExpiries;
                tokenExpiryAfterToast = !toasts().empty();
            });
    }

    // The time `offset` from now as the server writes it.
    std::string wireTime(std::chrono::seconds offset) const {
        return IOS8601::toIOS8601String(AppContext::current().clock().now() + offset);
    }

    // The toasts on show, oldest first.
    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (auto* toast : screen->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // Waits for the answer's toast, then lets what followed it on the main queue run.
    std::vector<std::string> waitForToast() {
        EXPECT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
        world.loop().pump();
        return toasts();
    }

    void clearToasts() {
        for (auto* toast : screen->view()->findViewsOfType<ToastView>()) {
            toast->removeFromSuperview();
        }
    }

    // A picture of the album: a sky over a field, `seed` choosing the colours.
    static std::shared_ptr<QVMediaFile> albumPicture(const std::string& name, int seed) {
        static constexpr std::uint8_t kSkies[][3] = {
            {90, 160, 230}, {240, 150, 90}, {120, 110, 200}, {70, 190, 200}};
        static constexpr std::uint8_t kFields[][3] = {
            {60, 140, 70}, {200, 170, 80}, {40, 90, 120}, {150, 190, 90}};
        const auto& sky = kSkies[seed % 4];
        const auto& field = kFields[(seed + 1) % 4];
        Bitmap bitmap(320, 240);
        for (int y = 0; y < bitmap.height(); ++y) {
            const bool ground = y > 150 + (seed * 13) % 40;
            const auto& colour = ground ? field : sky;
            const int light = ground ? 0 : (150 - y) / 3;  // paler towards the horizon
            for (int x = 0; x < bitmap.width(); ++x) {
                std::uint8_t* pixel = bitmap.pixel(x, y);
                for (int c = 0; c < 3; ++c) {
                    pixel[c] = static_cast<std::uint8_t>(
                        std::min(255, colour[c] + (light < 0 ? 0 : 50 - light)));
                }
                pixel[3] = 255;
            }
        }
        const auto file = ALAssetsLibrary::albumFolder() / (name + ".png");
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, ImageCodec::encodePNG(bitmap));
        auto media = std::make_shared<QVMediaFile>();
        media->type = "0";
        media->asset = std::make_shared<ALAsset>(file, "assets-library://" + name);
        return media;
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    int tokenExpiries = 0;
    bool tokenExpiryAfterToast = false;

private:
    ObserverToken expiry_;
};

}  // namespace quelto::testing
