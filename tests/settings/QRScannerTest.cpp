// The QR scanner, fed real pictures through the camera: what it does with each kind of code, the
// check-in and its answers by mode, and its resumption after a refusal.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "publishing/QVPublishAtom.h"
#include "services/BarcodeCapture.h"
#include "services/SystemSoundPlayer.h"
#include "settings/QRCodeText.h"
#include "settings/QRFixture.h"
#include "settings/QRScanViewController.h"
#include "shell/ViewController.h"
#include "support/TestPictures.h"
#include "ui/Bitmap.h"
#include "ui/UIImage.h"

namespace quelto::testing {
namespace {

using namespace std::chrono_literals;

class QRScannerTest : public QRTest {
protected:
    static constexpr const char* kShareID = "walk-7";

    QRScannerTest()
        : opened_(NotificationCenter::defaultCenter().addObserver(
              ViewController::kStartFromOtherAppMessage,
              [this](const Notification& note) {
                  if (const auto* post = note.objectAs<std::shared_ptr<QVPublishAtom>>()) {
                      openedPosts.push_back((*post)->share_uuid.value_or(""));
                  }
              })),
          people_(NotificationCenter::defaultCenter().addObserver(ViewController::kGoToFriendsHomePage,
                                                                  [this](const Notification& note) {
                                                                      if (const auto* id = note.objectAs<std::string>()) {
                                                                          openedPeople.push_back(*id);
                                                                      }
                                                                  })) {}

    // The scanner pushed, scanning; in check-in mode for `checkIn` with the handle's report kept.
    std::shared_ptr<QRScanViewController> openScanner(std::shared_ptr<QVActivityCheckIn> checkIn = nullptr) {
        auto scanner = std::make_shared<QRScanViewController>();
        if (checkIn) {
            scanner->setCheckInAtom(std::move(checkIn));
            scanner->setCheckinHandle([this](QVCheckInRequests::Result result) { reports.push_back(result); });
        }
        screens.stack->pushViewController(scanner, false);
        EXPECT_TRUE(world.runUntil([&] { return scanner->capture() && scanner->capture()->running(); }));
        world.loop().pump();
        return scanner;
    }

    static std::string checkInText(std::int64_t roundID = kRoundID, const std::string& code = "0427") {
        return QRCodeText::forCheckIn(std::string("https://q.example/checkin.html?id=") + kShareID, roundID, code);
    }

    // A person holds the picture of `text`'s code up to the camera.
    void show(const std::string& text) { showPicture(*code(text)); }
    void showPicture(const UIImage& picture) {
        BarcodeCapture::holdUpPicture(picture);
        world.loop().pump();
    }

    // Until the check-in the scanner sent has been answered.
    void answered(const QRScanViewController& scanner) {
        ASSERT_TRUE(world.runUntil([&] { return requestCount("POST", recordPath()) > 0 && !scanner.progressView(); }));
        world.loop().pump();
    }

    // Scanning resumes 1.5 s after a refusal, not before.
    void expectResumes(QRScanViewController& scanner) {
        EXPECT_FALSE(scanner.capture()->running());
        world.clock().advance(1400ms);
        EXPECT_FALSE(scanner.capture()->running());
        world.clock().advance(100ms);
        EXPECT_TRUE(scanner.capture()->running());
    }

    void clearToasts() {
        for (ToastView* toast : screens.stack->view()->findViewsOfType<ToastView>()) {
            toast->removeFromSuperview();
        }
    }

    std::vector<std::string> openedPosts;
    std::vector<std::string> openedPeople;
    std::vector<QVCheckInRequests::Result> reports;

private:
    ObserverToken opened_;
    ObserverToken people_;
};

// Codes are told by their page marker alone: an activity's opens the activity by its share id,
// a user's the user's page; anything else is refused and scanning resumes 1.5 s later.
TEST_F(QRScannerTest, EachKindOfCodeGoesWhereItBelongs) {
    const auto scanner = openScanner();
    show("https://q.example/activity.html?id=a%2D1&from=qr");
    EXPECT_EQ(openedPosts, std::vector<std::string>{"a-1"});
    EXPECT_EQ(SystemSoundPlayer::sharedPlayer().playedSounds(), std::vector<SystemSound>{SystemSound::Vibrate});

    scanner->startScan();
    show("https://q.example/user.html?id=10002");
    EXPECT_EQ(openedPeople, std::vector<std::string>{"10002"});

    scanner->startScan();
    show("https://q.example/activity.html?id=b2&back=/user.html?id=9");
    EXPECT_EQ(openedPosts.back(), "b2") << "the activity's marker is tested first";

    const std::vector<std::string> refused = {
        "https://q.example/Activity.html?id=a1",     // another page: markers count letter case
        "just some text",                           // no marker
        "ftp://q.example/activity.html?id=a1",       // not a web address
        "/activity.html?id=a1",                     // no address at all
        "https://q.example/activity.html?name=a1",   // no id
        "https://q.example/user.html?id=",           // an empty id
    };
    for (const std::string& text : refused) {
        clearToasts();
        scanner->startScan();
        show(text);
        EXPECT_EQ(toasts(), std::vector<std::string>{"QR_SCAN_UNSUPPORT"}) << text;
        expectResumes(*scanner);
    }
    EXPECT_EQ(openedPosts.size(), 2u);
    EXPECT_EQ(openedPeople.size(), 1u);
}

// A code shown light on dark (a screen in dark mode, a negative print) reads as well.
TEST_F(QRScannerTest, ACodeLightOnDarkIsRead) {
    const auto scanner = openScanner();
    Bitmap pixels = code("https://q.example/activity.html?id=a1")->uprightBitmap();
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            std::uint8_t* pixel = pixels.pixel(x, y);
            // Dark modules (opaque) turn white, the light ground and the quiet zone black.
            pixel[0] = pixel[1] = pixel[2] = pixel[3];
            pixel[3] = 255;
        }
    }
    showPicture(UIImage(std::move(pixels)));
    EXPECT_EQ(openedPosts, std::vector<std::string>{"a1"});
}

// Any barcode that is no QR code is read, and refused with its toast.
TEST_F(QRScannerTest, ABarcodeThatIsNoQRCodeIsRefused) {
    const std::pair<const char*, std::shared_ptr<UIImage>> barcodes[] = {
        {"EAN-13", ean13Picture("4006381333931")},
        {"interleaved 2 of 5", interleaved2of5Picture("12345670")},
        {"Codabar", codabarPicture("A40156B")},
    };
    const auto scanner = openScanner();
    for (const auto& [name, picture] : barcodes) {
        SCOPED_TRACE(name);
        clearToasts();
        const std::size_t vibrations = SystemSoundPlayer::sharedPlayer().playedSounds().size();
        showPicture(*picture);
        EXPECT_EQ(SystemSoundPlayer::sharedPlayer().playedSounds().size(), vibrations + 1);
        EXPECT_EQ(toasts(), std::vector<std::string>{"QR_SCAN_UNSUPPORT"});
        expectResumes(*scanner);
    }
}

// A check-in's answers by mode. In plain mode a success opens the activity with a toast; from a
// round's screens, a success marks the round and returns to its page, "already checked in" too
// (reported apart from a new check-in), and "closed" closes the round.
TEST_F(QRScannerTest, ACheckInsAnswersActByMode) {
    using Result = QVCheckInRequests::Result;
    struct Case {
        const char* name;
        bool checkInMode;
        FakeResponse answer;
        const char* toast;  // none: no toast
        bool resumes;
        bool backToRound;
        std::vector<QVCheckInRequests::Result> reports;
        bool checkedIn;
        bool open;
    };
    const std::vector<Case> cases = {
        {"plain, success", false, FakeResponse::json(envelope(200)), "ACTIVITY_MEMBER_CHECK_IN_SUCCEED", false, false,
         {}, false, true},
        {"plain, no permission", false, FakeResponse::json(envelope(1000003)), "ALERT_HAVE_NO_PERMISSION", true,
         false, {}, false, true},
        {"plain, repeat", false, FakeResponse::json(envelope(1000004)), "ACTIVITY_MEMBER_CHECK_IN_REPEAT", true, false,
         {}, false, true},
        {"plain, closed", false, FakeResponse::json(envelope(2010009)), "ACTIVITY_MEMBER_CHECK_IN_CLOSED", true, false,
         {}, false, true},
        {"plain, wrong code", false, FakeResponse::json(envelope(2010010)), "ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED", true,
         false, {}, false, true},
        {"plain, checked in before", false, FakeResponse::json(envelope(2010011)), "ACTIVITY_MEMBER_ALREADY_CHECK_IN",
         true, false, {}, false, true},
        {"plain, unreadable", false, FakeResponse::json("{}"), "ACTIVITY_MEMBER_CHECK_IN_FAILED", true, false, {},
         false, true},
        {"round, success", true, FakeResponse::json(envelope(200)), nullptr, false, true, {Result::CheckedIn}, true,
         true},
        {"round, checked in before", true, FakeResponse::json(envelope(2010011)), nullptr, false, true,
         {Result::CheckedInBefore}, true, true},
        {"round, closed", true, FakeResponse::json(envelope(2010009)), nullptr, false, true, {}, false, false},
        {"round, wrong code", true, FakeResponse::json(envelope(2010010)), "ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED", true,
         false, {}, false, true},
        {"round, HTTP failure", true, FakeResponse::json(envelope(2010011), 502), "ACTIVITY_MEMBER_CHECK_IN_FAILED",
         true, false, {}, false, true},
    };
    server.route("GET", recordPath(), FakeResponse::json(listPage(nlohmann::json::array(), 0)));
    for (const Case& c : cases) {
        server.route("POST", recordPath(), c.answer);
        reports.clear();
        openedPosts.clear();
        const auto shown = round(roundJson(kRoundID, kOrganiser, true));
        std::shared_ptr<ActivityCheckInDetailViewController> page;
        if (c.checkInMode) {
            page = openRound(shown, listPage(nlohmann::json::array(), 0));
        }
        const auto scanner = openScanner(c.checkInMode ? shown : nullptr);
        const std::size_t sent = requestCount("POST", recordPath());
        show(checkInText());
        ASSERT_TRUE(world.runUntil([&] { return requestCount("POST", recordPath()) > sent && !scanner->progressView(); }))
            << c.name;
        world.loop().pump();
        EXPECT_EQ(nlohmann::json::parse(requestsTo("POST", recordPath()).back().body), (nlohmann::json{{"code", "0427"}}))
            << c.name;
        EXPECT_EQ(toasts(), c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(top() == page.get() && page, c.backToRound) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(shown->isCheckedIn.get().value_or(false), c.checkedIn) << c.name;
        EXPECT_EQ(shown->status.get().value_or(false), c.open) << c.name;
        EXPECT_EQ(openedPosts, c.name == std::string("plain, success") ? std::vector<std::string>{kShareID}
                                                                       : std::vector<std::string>{})
            << c.name;
        if (c.resumes) {
            expectResumes(*scanner);
        }
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
        clearToasts();
    }
}

// The scanner left by an edge swipe under its waiting indicator: the check-in answered after
// still reaches the round's opener.
TEST_F(QRScannerTest, ACheckInAnsweredAfterTheScannerWasLeftStillReachesTheOpener) {
    server.route("POST", recordPath(), held(envelope(200)));
    const auto shown = round(roundJson(kRoundID, kOrganiser, true));
    const auto page = openRound(shown, listPage(nlohmann::json::array(), 0));
    auto scanner = openScanner(shown);
    show(checkInText());
    ASSERT_TRUE(world.runUntil([&] { return requestCount("POST", recordPath()) == 1; }));
    EXPECT_NE(scanner->progressView(), nullptr);
    const std::weak_ptr<QRScanViewController> left = scanner;
    scanner.reset();
    swipeInFromTheLeftEdge();
    ASSERT_EQ(top(), page.get());
    ASSERT_TRUE(left.expired()) << "the scanner is gone";
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<QVCheckInRequests::Result>{QVCheckInRequests::Result::CheckedIn});
    EXPECT_TRUE(shown->isCheckedIn.get().value_or(false));
}

// Only the round the scanner was opened for is checked into; a check-in code needs a round id
// that is a positive 64-bit number, and a code.
TEST_F(QRScannerTest, OnlyAWellFormedCodeOfTheRightRoundIsSent) {
    const auto shown = round(roundJson(kRoundID, kOrganiser, true));
    const auto scanner = openScanner(shown);
    show(checkInText(kRoundID + 1));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_CHECK_CODE_NOT_MATCH"});
    expectResumes(*scanner);

    const std::string base = std::string("https://q.example/checkin.html?id=") + kShareID;
    const std::vector<std::pair<std::string, const char*>> cases = {
        {base + "&cid=abc&code=0427", "QR_SCAN_UNSUPPORT"},
        {base + "&cid=0&code=0427", "QR_SCAN_UNSUPPORT"},
        {base + "&cid=-6000000011&code=0427", "QR_SCAN_UNSUPPORT"},
        {base + "&cid=99999999999999999999&code=0427", "QR_SCAN_UNSUPPORT"},
        {"https://q.example/checkin.html?cid=6000000011&code=0427", "QR_SCAN_UNSUPPORT"},
        {base + "&cid=" + std::to_string(kRoundID), "ACTIVITY_MEMBER_CHECK_IN_FAILED"},
    };
    for (const auto& [text, toast] : cases) {
        clearToasts();
        scanner->startScan();
        show(text);
        EXPECT_EQ(toasts(), std::vector<std::string>{toast}) << text;
        expectResumes(*scanner);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// While a code is being handled another code in the square is ignored.
TEST_F(QRScannerTest, ACodeArrivingWhileOneIsHandledIsIgnored) {
    FakeResponse slow = FakeResponse::json(envelope(2010010));
    slow.held = true;
    server.route("POST", recordPath(), slow);
    const auto scanner = openScanner();
    show(checkInText());
    ASSERT_TRUE(world.runUntil([&] { return requestCount("POST", recordPath()) == 1; }));
    scanner->capture()->start();  // the camera still sees frames
    show("https://q.example/activity.html?id=a1");
    EXPECT_TRUE(openedPosts.empty());
    server.release();
    answered(*scanner);
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED"});
}

// Leaving within 1.5 s of a refusal, or the scanner going, starts no camera afterwards.
TEST_F(QRScannerTest, LeavingStopsTheCameraAndThePendingResume) {
    auto scanner = openScanner();
    show("no marker");
    EXPECT_EQ(scanner->pendingResumes(), 1u);
    scanner->cancelAction();
    world.loop().pump();
    EXPECT_EQ(scanner->pendingResumes(), 0u);
    world.clock().advance(2s);
    EXPECT_FALSE(scanner->capture()->running());
    EXPECT_FALSE(scanner->scanTimer());

    auto second = openScanner();
    std::weak_ptr<QRScanViewController> gone = second;
    show("no marker");
    screens.stack->popViewControllerAnimated(false);
    second.reset();
    world.loop().pump();
    world.loop().pump();
    EXPECT_TRUE(gone.expired());
    world.clock().advance(2s);
    EXPECT_FALSE(BarcodeCapture::holdUpPicture(*code("https://q.example/user.html?id=1"))) << "no camera runs";
}

// The camera sees only the target square: a code held outside it is not read.
TEST_F(QRScannerTest, OnlyTheTargetSquareIsRead) {
    const auto scanner = openScanner();
    BarcodeCapture& capture = *scanner->capture();
    const auto picture = code("https://q.example/user.html?id=5");
    Bitmap frame = capture.frameHolding(*picture);
    // The same frame with the held picture moved down below the square.
    Bitmap moved(frame.width(), frame.height());
    const int shift = frame.height() / 2;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const int from = y - shift;
            const std::uint8_t* source = from >= 0 ? frame.pixel(x, from) : frame.pixel(x, 0);
            std::copy(source, source + 4, moved.pixel(x, y));
        }
    }
    capture.captureFrame(moved);
    world.loop().pump();
    EXPECT_TRUE(openedPeople.empty());
    capture.captureFrame(frame);
    world.loop().pump();
    EXPECT_EQ(openedPeople, std::vector<std::string>{"5"});
}

TEST_F(QRScannerTest, WithoutCameraAccessThereIsNoCamera) {
    AVCaptureDevice::cameraQuestion().setStatus(AVAuthorizationStatus::Denied);
    auto scanner = std::make_shared<QRScanViewController>();
    screens.stack->pushViewController(scanner, false);
    world.loop().pump();
    EXPECT_FALSE(scanner->capture());
    EXPECT_FALSE(scanner->progressView());
    ASSERT_EQ(screens.stack->view()->findViewsOfType<ToastView>().size(), 1u);
    EXPECT_EQ(screens.stack->view()->findViewOfType<ToastView>()->title(), "Permission_Camera");
}

// Asked for the first time, the camera question answers the screen's load later than its
// appearance, which already built the camera: no waiting ring comes over the running camera.
TEST_F(QRScannerTest, AFirstCameraQuestionLeavesNoRingOverTheCamera) {
    AVCaptureDevice::cameraQuestion().setStatus(AVAuthorizationStatus::NotDetermined);
    auto scanner = std::make_shared<QRScanViewController>();
    screens.stack->pushViewController(scanner, false);
    ASSERT_TRUE(scanner->capture()) << "the appearance's answer comes at once";
    EXPECT_TRUE(scanner->capture()->running());
    ASSERT_TRUE(world.runUntil([&] { return scanner->kvoController() != nullptr; })) << "the load's answer";
    world.loop().pump();
    EXPECT_FALSE(scanner->progressView());
    EXPECT_EQ(AVCaptureDevice::cameraQuestion().questionsAsked(), 1);
}

}  // namespace
}  // namespace quelto::testing
