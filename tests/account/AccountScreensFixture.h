#pragma once
// The account screens' fixture: the app launched signed out on a fake server, with taps
// through the touch screen, typing through the keyboard and the toast read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>

#include "account/AccountViewController.h"
#include "account/ForgetPasswordNewPasswordViewController.h"
#include "account/ForgetPasswordVerifyCodeViewController.h"
#include "account/ForgetPasswordViewController.h"
#include "account/QVToken.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "people/QVUser.h"
#include "services/Reachability.h"
#include "shell/IntroduceViewController.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVTextField.h"
#include "foundation/AppHome.h"
#include "foundation/NotificationCenter.h"

namespace quelto {

using testing::AppHarness;
using testing::FakeResponse;

inline constexpr const char* kPhone = "13800138000";
inline constexpr const char* kPassword = "quelto2026";
inline constexpr const char* kToken =
    R"({"access_token": "fresh-token", "refresh_token": "fresh-refresh", "token_type": "Bearer", "expires_in": 2592000})";
inline constexpr const char* kProfile = R"({"meta": {"code": 200}, "data": {"id": 77, "nickname": "小雨", "phone_account": "13800138000"}})";

// The form body's fields, decoded.
inline std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        const auto decode = [](const std::string& text) {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '%' && i + 2 < text.size()) {
                    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += text[i] == '+' ? ' ' : text[i];
                }
            }
            return out;
        };
        if (equals != std::string::npos) {
            fields[decode(pair.substr(0, equals))] = decode(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return fields;
}

class AccountScreensTest : public ::testing::Test {
protected:
    AccountScreensTest() {
        AppSettings& settings = AppSettings::sharedInstance();
        settings.oauthClientID = "0123456789abcdef0123";
        settings.oauthClientSecret = "0123456789abcdef0123456789abcdef01234567";
    }

    AppHarness harness;

    // A toast lies over the middle of the screen for two seconds: the next tap must reach the button.
    void dismissToast() {
        if (auto* old = UIWindow::keyWindow()->findViewOfType<ToastView>()) {
            old->removeFromSuperview();
        }
        harness.world().loop().pump();
    }

    // Launches signed out and leaves the introduction pages by their sign-up button.
    AccountViewController& launchToLoginScreen() {
        harness.launch();
        harness.world().loop().pump();
        if (auto* intro = dynamic_cast<IntroduceViewController*>(harness.topScreen())) {
            leaveIntroduction(*intro);
        }
        auto* screen = dynamic_cast<AccountViewController*>(harness.topScreen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    // Swipes to the last page, whose sign-up button leaves for the login screen.
    void leaveIntroduction(IntroduceViewController& intro) {
        const CGSize screen = QVUtils::screenSize();
        for (int page = 0; page < 3; ++page) {
            TouchScreen::current().drag(CGPointMake(screen.width - 20, screen.height / 2),
                                        CGPointMake(20, screen.height / 2));
            harness.world().loop().pump();
        }
        tap(intro.signUpButton());
    }

    void tap(UIView* view) {
        harness.world().loop().pump();
        const CGRect frame = view->convertRectToView(view->bounds(), nullptr);
        TouchScreen::current().tap(CGPointMake(frame.origin.x + frame.size.width / 2,
                                               frame.origin.y + frame.size.height / 2));
        harness.world().loop().pump();
    }

    // Taps the field, clears it by the keyboard and types `text`.
    void typeInto(UITextField* field, const std::string& text) {
        tap(field);
        ASSERT_TRUE(field->isFirstResponder());
        while (!field->text().empty() && field->deleteBackward()) {
        }
        field->insertText(text);
    }

    void logIn(AccountViewController& screen, const std::string& phone, const std::string& password) {
        typeInto(screen.accountField(), phone);
        typeInto(screen.passwordField(), password);
        tap(screen.loginBtn());
    }

    // After a logout: signs in again on the login screen it left on top, and waits for that
    // sign-in's start-up to end. The logout cleared the flag; it is set again only by this
    // sign-in, whose step begins by clearing the start-up's end.
    void logInAgainAndStart() {
        auto* login = dynamic_cast<AccountViewController*>(harness.topScreen());
        ASSERT_NE(login, nullptr);
        logIn(*login, quelto::kPhone, quelto::kPassword);
        ASSERT_TRUE(harness.runUntil([] {
            GlobalData& global = GlobalData::sharedInstance();
            return global.logined.get() && global.startupInitialFinish();
        }));
    }

    std::string toast() {
        harness.world().loop().pump();
        auto* toastView = UIWindow::keyWindow()->findViewOfType<ToastView>();
        return toastView ? toastView->message() : "";
    }

    std::vector<testing::RecordedRequest> requestsTo(const std::string& path) {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : harness.server().requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    bool loginAnswered(std::size_t logins) {
        return harness.runUntil([&] { return requestsTo("/account/login/").size() >= logins; }) &&
               harness.runUntil([&] { return !toast().empty() || GlobalData::sharedInstance().logined.get(); });
    }
};

}  // namespace quelto
