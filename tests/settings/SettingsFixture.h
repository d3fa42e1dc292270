#pragma once
// The settings screens in the whole app: launched signed in on a fake server, a settings screen
// pushed on the main stack, taps through the touch screen.

#include <cstdlib>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/AccountScreensFixture.h"
#include "core/GlobalData.h"
#include "foundation/TimeZone.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "settings/BaseSetViewController.h"
#include "ui/ActionSheet.h"
#include "ui/ActionSheetSection.h"
#include "ui/MGLine.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

namespace quelto {

inline constexpr std::int64_t kSettingsUserID = 77;

// The device's time zone for the calendar and for ICU alike.
inline void useTimeZone(const char* name) {
    ::setenv("TZ", name, 1);
    ::tzset();
    TimeZone::setDeviceTimeZone(name);
}

class SettingsTest : public AccountScreensTest {
protected:
    // The time zone the tests run in, whatever a test set.
    ~SettingsTest() override { useTimeZone("UTC"); }

    void launchSignedIn() {
        harness.saveSignIn(kSettingsUserID, "token-1");
        harness.launch();
        ASSERT_TRUE(harness.runUntilStarted());
    }

    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen = std::make_shared<Screen>()) {
        harness.app().nav()->pushViewController(screen, false);
        harness.world().loop().pump();
        return screen;
    }

    static void editUser(std::function<void(QVUser&)> edit) { QVContactsManager::changeSignedInUser(std::move(edit)); }

    // The confirmation sheet's button `index`, pressed by a finger.
    void pressSheetButton(BaseSetViewController& screen, std::size_t index) {
        ActionSheet* sheet = screen.confirmationSheet();
        ASSERT_NE(sheet, nullptr);
        tap(sheet->sections().front()->buttons().at(index).get());
    }

    // The title of the toast on show; empty without one.
    std::string toastTitle() {
        harness.world().loop().pump();
        auto* toastView = UIWindow::keyWindow()->findViewOfType<ToastView>();
        return toastView ? toastView->title().value_or("") : "";
    }

    std::vector<nlohmann::json> bodiesSentTo(const std::string& method, const std::string& path) {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : harness.server().requests()) {
            if (request.method == method && request.path == path) {
                bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
            }
        }
        return bodies;
    }
};

}  // namespace quelto
