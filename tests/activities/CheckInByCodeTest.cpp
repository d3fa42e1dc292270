// A member's check-in by the round's code: the keypad, the request and its answers.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BaseUI-Kit/KeyView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/CheckInFixture.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "settings/QRScanViewController.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"

namespace quelto::testing {
namespace {

// Types codes into a member's check-in keypad and follows each one to the request body, the toast,
// the round and the opener's handle. A test routes the server's answer first, opens the keypad for
// a round, types a string in which '<' stands for the delete key, and settles until the answer is
// in. The shared `reported` number starts at -1 and changes when the handle is called, so -1
// afterwards means that it never was.
class CheckInByCodeTest : public CheckInTest {
protected:
    // Reads the boxes from first to last. An unfilled box gives kEmptyKey, which keeps it apart
    // from a typed 0.
    std::vector<int> boxes(const CheckInViewController& keypad) const {
        std::vector<int> shown;
        for (const auto& box : keypad.keyViews()) {
            shown.push_back(box->keyValue());
        }
        return shown;
    }

    // The code must be a JSON string: get<std::string> throws on a number, so a code sent as 73
    // instead of "0073" cannot pass.
    std::vector<std::string> sentCodes() const {
        std::vector<std::string> codes;
        for (const RecordedRequest& request : requestsTo("POST", recordPath())) {
            codes.push_back(nlohmann::json::parse(request.body).at("code").get<std::string>());
        }
        return codes;
    }
};

// Three digits send nothing; the fourth sends all four in typing order, zeros kept; a fifth is
// ignored; delete empties the last box only, and the next digit sends again.
TEST_F(CheckInByCodeTest, TheFourthDigitSendsTheCodeAndTheDigitsStayForAnotherTry) {
    // The answer is a wrong-code refusal because that keeps the keypad open, which the later retry
    // needs.
    server.route("POST", recordPath(), FakeResponse::json(envelope(2010010)));
    auto reported = std::make_shared<int>(-1);
    const auto keypad = openKeypad(round(roundJson(kRoundID, kOrganiser, true)), reported);
    // The leading delete falls on empty boxes and must do nothing; the digits then fill from the
    // first box.
    type(*keypad, "<007");
    EXPECT_EQ(boxes(*keypad), (std::vector<int>{0, 0, 7, KeyView::kEmptyKey}));
    EXPECT_EQ(server.requestCount(), 0u);

    type(*keypad, "3");
    settle(*keypad);
    // The 9 comes after the answer, with all four boxes still full, so it must neither replace a
    // digit nor send a second request.
    type(*keypad, "9");
    EXPECT_EQ(sentCodes(), std::vector<std::string>{"0073"});
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED"});
    EXPECT_EQ(*reported, 0);
    EXPECT_EQ(top(), keypad.get());
    EXPECT_EQ(boxes(*keypad), (std::vector<int>{0, 0, 7, 3}));

    type(*keypad, "<");
    EXPECT_EQ(boxes(*keypad), (std::vector<int>{0, 0, 7, KeyView::kEmptyKey}));
    // Refilling the last box completes the code again, so 0071 goes out without any separate send
    // step.
    type(*keypad, "1");
    settle(*keypad);
    EXPECT_EQ(sentCodes(), (std::vector<std::string>{"0073", "0071"}));
}

// What each answer does to the screen, the round and the opener's handle. "Already checked in"
// closes the screen like a success but reports itself apart: the round's count may hold the user.
TEST_F(CheckInByCodeTest, EachAnswerClosesOrKeepsTheScreenAndReportsAsItMeans) {
    struct Case {
        const char* name;
        FakeResponse answer;
        const char* toast;  // none: no toast
        bool closes;
        int reported;  // -1: the handle is not called; 0 refused, 1 checked in, 2 before
        bool checkedIn;
        bool open;
    };
    // Success is judged by the envelope's code as well as the HTTP status. Code 201 passes like
    // 200, while the wrong-code number under HTTP 500 gets the general failure toast and not the
    // one for a wrong code. A closed round is the one case that leaves the screen without calling
    // the handle.
    const std::vector<Case> cases = {
        {"success", FakeResponse::json(envelope(200)), nullptr, true, 1, true, true},
        {"another 2xx", FakeResponse::json(envelope(201)), nullptr, true, 1, true, true},
        {"already checked in", FakeResponse::json(envelope(2010011)), nullptr, true, 2, true, true},
        {"repeat", FakeResponse::json(envelope(1000004)), "ACTIVITY_MEMBER_CHECK_IN_REPEAT", false, 0, false, true},
        {"closed", FakeResponse::json(envelope(2010009)), "ACTIVITY_MEMBER_CHECK_IN_CLOSED", true, -1, false, false},
        {"wrong code", FakeResponse::json(envelope(2010010)), "ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED", false, 0, false,
         true},
        {"another refusal", FakeResponse::json(envelope(2010001)), "ACTIVITY_MEMBER_CHECK_IN_FAILED", false, 0, false,
         true},
        {"no meta", FakeResponse::json(R"({"data": "ok"})"), "ACTIVITY_MEMBER_CHECK_IN_FAILED", false, 0, false, true},
        {"HTTP failure", FakeResponse::json(envelope(2010010), 500), "ACTIVITY_MEMBER_CHECK_IN_FAILED", false, 0, false,
         true},
    };
    for (const Case& c : cases) {
        server.route("POST", recordPath(), c.answer);
        // Each case gets its own round and its own handle value, since an answer can mark the
        // round as checked in or closed.
        const auto shown = round(roundJson(kRoundID, kOrganiser, true));
        auto reported = std::make_shared<int>(-1);
        const auto keypad = openKeypad(shown, reported);
        type(*keypad, "2468");
        settle(*keypad);
        EXPECT_EQ(toasts(), c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(top() != keypad.get(), c.closes) << c.name;
        EXPECT_EQ(*reported, c.reported) << c.name;
        EXPECT_EQ(shown->isCheckedIn.get().value_or(false), c.checkedIn) << c.name;
        EXPECT_EQ(shown->status.get().value_or(false), c.open) << c.name;
        // Popping to the root works whether or not the case has already closed its keypad. The
        // toasts are then removed by hand, so that the next case finds none but its own.
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
        for (ToastView* toast : screens.stack->view()->findViewsOfType<ToastView>()) {
            toast->removeFromSuperview();
        }
    }
}

TEST_F(CheckInByCodeTest, AnExpiredSignInFailsTheCheckInAndSignsOut) {
    server.route("POST", recordPath(), FakeResponse::json(envelope(401), 401));
    int expired = 0;
    // The observer is in place before the digits are typed, so it hears the expiry posted while
    // the answer is handled. One post is expected, beside the ordinary failure toast and a refusal
    // reported as 0.
    const ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { ++expired; });
    auto reported = std::make_shared<int>(-1);
    const auto keypad = openKeypad(round(roundJson(kRoundID, kOrganiser, true)), reported);
    type(*keypad, "2468");
    settle(*keypad);
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_MEMBER_CHECK_IN_FAILED"});
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(*reported, 0);
}

TEST_F(CheckInByCodeTest, WithoutNetworkTheFourthDigitOnlySaysSo) {
    offline();
    auto reported = std::make_shared<int>(-1);
    const auto keypad = openKeypad(round(roundJson(kRoundID, kOrganiser, true)), reported);
    type(*keypad, "2468");
    // With no request sent there is no answer to settle for, so running the loop once is enough.
    // The handle stays at -1, not 0, because nothing was refused, and the digits remain in their
    // boxes.
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(*reported, -1);
    EXPECT_FALSE(keypad->progressView());
    EXPECT_EQ(boxes(*keypad), (std::vector<int>{2, 4, 6, 8}));
}

// The boxes sit 38 points below the bar on a phone of 667 points or more, else 18.
TEST_F(CheckInByCodeTest, TheBoxesSitLowerOnATallPhone) {
    struct Case {
        double height;
        UIUserInterfaceIdiom idiom;
        double margin;
    };
    // 667 is the limit itself and already counts as tall; 568 falls below it. The pad is taller
    // than both and still gets 18, so the idiom matters as well as the height.
    for (const Case c : {Case{667, UIUserInterfaceIdiom::Phone, 38}, Case{568, UIUserInterfaceIdiom::Phone, 18},
                         Case{1024, UIUserInterfaceIdiom::Pad, 18}}) {
        // Screen size and idiom are set before the keypad opens, so its layout is made for them.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, c.height));
        UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        const auto keypad = openKeypad(round(roundJson(kRoundID, kOrganiser, true)));
        EXPECT_EQ(keypad->keyViews().front()->frame().origin.y, c.margin) << c.height;
        // The panel's height follows the same margin three times: 114 points on the tall phone and
        // 54 otherwise, plus one box and the description.
        EXPECT_DOUBLE_EQ(keypad->createBGView()->frame().size.height,
                         3 * c.margin + CheckInViewController::kBoxSide + keypad->descriptionlable()->frame().size.height);
        screens.stack->popToRootViewControllerAnimated(false);
    }
}

TEST_F(CheckInByCodeTest, TheScanButtonOpensTheScannerForThisRoundAlone) {
    const auto shown = round(roundJson(kRoundID, kOrganiser, true));
    const auto keypad = openKeypad(shown);
    keypad->scanAction();
    const auto* scanner = dynamic_cast<QRScanViewController*>(top());
    ASSERT_TRUE(scanner);
    // The scanner must hold this very round object, so that a check-in made there shows on the
    // round the keypad was opened with.
    EXPECT_EQ(scanner->checkInAtom(), shown);
}

// A digit key keeps its 1 pt green ring pressed, let go and disabled: the button sets its
// border's colour at every change of state.
TEST_F(CheckInByCodeTest, TheDigitKeysKeepTheirRingInEveryState) {
    const auto keypad = openKeypad(round(roundJson(kRoundID, kOrganiser, true)));
    const auto green = std::pair(1.0, std::optional<UIColor>(QVColors::kAppGreen));
    for (int digit = 0; digit <= 9; ++digit) {
        QVBtn* key = keypad->keyWithTag(digit);
        ASSERT_TRUE(key) << digit;
        // The lambda reads the layer afresh at each call; values stored once would hide a colour
        // lost in a later state.
        const auto ring = [key] { return std::pair(key->layer().borderWidth, key->layer().borderColor); };
        EXPECT_EQ(ring(), green) << digit;
        // Pressed and disabled are entered one at a time, with a return to normal after each, so
        // the ring is checked on the way back as well.
        key->setHighlighted(true);
        EXPECT_EQ(ring(), green) << digit << " pressed";
        key->setHighlighted(false);
        EXPECT_EQ(ring(), green) << digit << " let go";
        key->setEnabled(false);
        EXPECT_EQ(ring(), green) << digit << " disabled";
        key->setEnabled(true);
        EXPECT_EQ(ring(), green) << digit << " enabled again";
    }
}

}  // namespace
}  // namespace quelto::testing
