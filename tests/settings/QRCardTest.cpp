// The share URLs of QR codes, the codes' texts and pictures, and the QR card.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "services/ALAssetsLibrary.h"
#include "settings/QRCodeText.h"
#include "settings/QRCodeViewController.h"
#include "settings/QRFixture.h"
#include "settings/QRURLGenerate.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "ui/ImageCodec.h"
#include "ui/UILabel.h"

namespace quelto::testing {
namespace {

class QRCardTest : public QRTest {
protected:
    std::shared_ptr<QRCodeViewController> openCard(std::function<void(QRCodeViewController&)> set,
                                                   UINavigationController& stack) {
        auto card = std::make_shared<QRCodeViewController>();
        set(*card);
        stack.pushViewController(card, false);
        EXPECT_TRUE(world.runUntil([&] { return card->progressView() == nullptr; }));
        world.loop().pump();
        return card;
    }
    std::shared_ptr<QRCodeViewController> openCard(std::function<void(QRCodeViewController&)> set) {
        return openCard(std::move(set), *screens.stack);
    }

    // The card's code read back from the picture it shows.
    static std::vector<std::string> shownCode(const QRCodeViewController& card) {
        return card.qrImageView() && card.qrImageView()->image() ? decoded(*card.qrImageView()->image())
                                                                  : std::vector<std::string>{};
    }
};

// Each kind asks for its object's id and type; a 2xx answer with a URL gives it, anything else
// none, exactly once; a 401 failure gives none and then signs out.
TEST_F(QRCardTest, TheShareURLComesFromTheServerOrNotAtAll) {
    struct Case {
        const char* name;
        FakeResponse answer;
        std::optional<std::string> url;
    };
    const std::vector<Case> cases = {
        {"200", FakeResponse::json(shareAnswer("https://q.example/user.html?id=7")), "https://q.example/user.html?id=7"},
        {"201", FakeResponse::json(envelope(201, {{"share_url", "https://q.example/u"}})), "https://q.example/u"},
        {"no data", FakeResponse::json(envelope(200)), std::nullopt},
        {"no URL", FakeResponse::json(envelope(200, {{"id", 3}})), std::nullopt},
        {"refused", FakeResponse::json(envelope(2010001)), std::nullopt},
        {"HTTP failure", FakeResponse::json(envelope(500), 500), std::nullopt},
    };
    for (const Case& c : cases) {
        server.route("GET", sharePath(kMe), c.answer);
        int calls = 0;
        std::optional<std::string> received;
        QVUser me;
        me.id = kMe;
        QRURLGenerate::generateQRURLForUser(me, [&](const std::optional<std::string>& url) {
            ++calls;
            received = url;
        });
        ASSERT_TRUE(world.runUntil([&] { return calls > 0; })) << c.name;
        world.loop().pump();
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(received, c.url) << c.name;
    }
    const auto sent = server.requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().query, "object_type=1");

    std::vector<std::string> order;
    const ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { order.push_back("expired"); });
    server.route("GET", sharePath(kActivityID), FakeResponse::json(envelope(401), 401));
    QRURLGenerate::generateQRURLForActivity(*post(activityJson()), [&](const std::optional<std::string>& url) {
        order.push_back(url ? "url" : "none");
    });
    ASSERT_TRUE(world.runUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"none", "expired"}));
    EXPECT_EQ(requestsTo("GET", sharePath(kActivityID)).front().query, "object_type=3");

    const auto checkIn = round(roundJson(kRoundID, kMe, true));
    server.route("GET", sharePath(kRoundID), FakeResponse::json(shareAnswer("https://q.example/c")));
    bool answered = false;
    QRURLGenerate::generateQRURLForCheckIn(*checkIn, [&](const std::optional<std::string>&) { answered = true; });
    ASSERT_TRUE(world.runUntil([&] { return answered; }));
    EXPECT_EQ(requestsTo("GET", sharePath(kRoundID)).front().query, "object_type=2");
}

TEST_F(QRCardTest, OfflineTheHandleHearsNothingToShowBeforeTheCallReturns) {
    offline();
    bool called = false;
    QVUser me;
    me.id = kMe;
    QRURLGenerate::generateQRURLForUser(me, [&](const std::optional<std::string>& url) { called = !url; });
    EXPECT_TRUE(called);
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_EQ(server.requestCount(), 0u);
}

// A check-in's text adds its id and code, unencoded; a scanned text is told by the first page
// marker it holds, in the order activity, check-in, user, with letter case counting.
TEST_F(QRCardTest, TheCodesTextsAndHowAScannedTextIsTold) {
    EXPECT_EQ(QRCodeText::forCheckIn("https://q.example/checkin.html?id=ab", 17, "0427"),
              "https://q.example/checkin.html?id=ab&cid=17&code=0427");
    using Kind = QRCodeText::Kind;
    const std::vector<std::pair<std::string, Kind>> cases = {
        {"https://q.example/activity.html?id=1", Kind::Activity},
        {"https://q.example/checkin.html?id=1&cid=2&code=3", Kind::CheckIn},
        {"https://q.example/user.html?id=1", Kind::User},
        {"https://q.example/user.html?next=/activity.html?id=1", Kind::Activity},
        {"https://q.example/Activity.html?id=1", Kind::None},
        {"https://q.example/activity.html", Kind::None},
        {"", Kind::None},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(QRCodeText::kindOf(text), kind) << text;
    }
}

// A symbol of 25 modules drawn at 400 pixels: modules of 400 / 31 pixels, not rounded, a quiet
// zone of 3 modules left transparent, and pixels a module covers in part partly opaque.
TEST_F(QRCardTest, TheCodeIsDrawnWithFractionalModulesAndAQuietZone) {
    const std::string text = "https://q.example/a?id=123";  // 26 bytes: version 2, 25 modules
    const auto picture = QRCodeDrawing::drawing(text, 400);
    ASSERT_TRUE(picture);
    const Bitmap& pixels = picture->bitmap();
    ASSERT_EQ(pixels.width(), 400);
    const double module = 400.0 / 31;
    const auto alpha = [&](int x, int y) { return pixels.rgba()[(static_cast<std::size_t>(y) * 400 + x) * 4 + 3]; };
    const int zoneEnd = static_cast<int>(std::floor(3 * module));  // 38: the first pixel the symbol touches
    for (int n = 0; n < zoneEnd; ++n) {
        EXPECT_EQ(alpha(n, n), 0) << n;
        EXPECT_EQ(alpha(399 - n, 399 - n), 0) << n;
    }
    // The finder pattern's corner module is dark: whole inside, in part on its edge.
    EXPECT_EQ(alpha(zoneEnd + 5, zoneEnd + 5), 255);
    EXPECT_GT(alpha(zoneEnd, zoneEnd + 5), 0);
    EXPECT_LT(alpha(zoneEnd, zoneEnd + 5), 255);
    EXPECT_EQ(decoded(*picture), std::vector<std::string>{text});

    EXPECT_FALSE(QRCodeDrawing::drawing("", 400));
    EXPECT_FALSE(QRCodeDrawing::drawing(std::string(3000, 'x'), 400)) << "more than a QR code holds";
    EXPECT_EQ(decoded(*code("签到：滨江绿道")), std::vector<std::string>{"签到：滨江绿道"}) << "UTF-8 bytes as they are";
}

// Texts whose drawn codes hold, in their modules, runs a weak-checked linear reader takes for a
// short number: the code is read as the one QR code it is, so the scanner hands on its text.
TEST_F(QRCardTest, ACodeIsReadAsOneQRCodeWithNoLinearCodeFoundInItsModules) {
    for (const std::string port : {"12431", "23045", "27498"}) {
        const std::string text = "http://127.0.0.1:" + port + "/checkin.html?id=a1b2c3d4&cid=3000002601&code=0826";
        const auto picture = code(text);
        ASSERT_TRUE(picture);
        const std::vector<BarcodeResult> found = BarcodeDecoder::decode(picture->uprightBitmap());
        ASSERT_EQ(found.size(), 1u) << text;
        EXPECT_EQ(found[0].format, BarcodeFormat::QRCode) << text;
        EXPECT_EQ(found[0].text, text);
    }
}

// The zbarimg tool reads the app's code to exactly the text the card made.
TEST_F(QRCardTest, TheZbarimgToolReadsTheCodeTheCardDraws) {
    if (!std::filesystem::exists("/usr/bin/zbarimg")) {
        GTEST_SKIP() << "zbarimg is not installed (scripts/install-deps installs zbar-tools)";
    }
    const std::string text = QRCodeText::forCheckIn("https://q.example/checkin.html?id=walk-7", kRoundID, "0427");
    Bitmap printed = code(text)->bitmap();
    for (std::size_t at = 0; at < printed.rgba().size(); at += 4) {
        const std::uint8_t ink = printed.rgba()[at + 3];
        printed.rgba()[at] = printed.rgba()[at + 1] = printed.rgba()[at + 2] = static_cast<std::uint8_t>(255 - ink);
        printed.rgba()[at + 3] = 255;
    }
    TempDir folder;
    const auto file = folder.path() / "code.png";
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(printed);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    const ChildProcess::Run run = ChildProcess::run({"/usr/bin/zbarimg", "--raw", "-q", file.string()}, "",
                                                    std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(text + "\n"), std::string::npos) << run.output;
}

// A check-in's card: its code is the share URL with the round's id and code, read back from the
// picture; the card is titled by the round (or the default) and its hint.
TEST_F(QRCardTest, ACheckInsCardCarriesTheRoundsIdAndCode) {
    const std::string url = "https://q.example/checkin.html?id=walk-7";
    server.route("GET", sharePath(kRoundID), FakeResponse::json(shareAnswer(url)));
    const auto shown = round(roundJson(kRoundID, kMe, true, {{"reason", ""}}));
    const auto card = openCard([&](QRCodeViewController& screen) { screen.setCheckinAtom(shown); });
    const std::string text = url + "&cid=" + std::to_string(kRoundID) + "&code=0427";
    EXPECT_EQ(card->qrURL(), text);
    EXPECT_EQ(shownCode(*card), std::vector<std::string>{text});
    EXPECT_EQ(card->navTitleLable()->text(), "ACTIVITY_CHECKIN_QR_SCAN_TITLE");
    EXPECT_EQ(card->titleLable()->text(), "ACTIVITY_NEW_CHECK_IN_LABLE_TITLE_DEFAULT");
    EXPECT_EQ(card->tipLable()->text(), "ACTIVITY_CHECKIN_QR_SCAN_TIP");
    EXPECT_EQ(card->qrTypeImageView()->image()->name(), "icon_new_activity");
}

// An activity's and a user's card carry their share URL unchanged, with their own texts.
TEST_F(QRCardTest, ActivityAndUserCardsCarryTheirShareURLs) {
    server.route("GET", sharePath(kActivityID), FakeResponse::json(shareAnswer("https://q.example/activity.html?id=a1")));
    const auto activity = openCard([&](QRCodeViewController& screen) { screen.setActivityAtom(post(activityJson())); });
    EXPECT_EQ(shownCode(*activity), std::vector<std::string>{"https://q.example/activity.html?id=a1"});
    EXPECT_EQ(activity->navTitleLable()->text(), "ACTIVITY_QR_SCAN_TITLE");
    EXPECT_EQ(activity->titleLable()->text(), "西湖环湖徒步");
    EXPECT_EQ(activity->tipLable()->text(), "ACTIVITY_QR_SCAN_TIP");

    server.route("GET", sharePath(kMe), FakeResponse::json(shareAnswer("https://q.example/user.html?id=10001")));
    auto me = std::make_shared<QVUser>();
    me->id = kMe;
    me->nickname = "林小雨";
    const auto user = openCard([&](QRCodeViewController& screen) { screen.setUserAtom(me); });
    EXPECT_EQ(shownCode(*user), std::vector<std::string>{"https://q.example/user.html?id=10001"});
    EXPECT_EQ(user->navTitleLable()->text(), "MY_PAGE_QRCODE");
    EXPECT_EQ(user->titleLable()->text(), "林小雨");
    EXPECT_EQ(user->tipLable()->text(), "MY_PAGE_QRCODE_TIP");
    EXPECT_EQ(user->qrTypeImageView()->layer().cornerRadius, 15);
}

// On a screen 320 points wide the code is 200 points (a 400-pixel picture) and the card 407
// points high, at most 100 points from the top.
TEST_F(QRCardTest, TheCardsSizesFollowTheScreensWidth) {
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 480));
    ScreenStack narrow{std::make_shared<UIViewController>()};
    server.route("GET", sharePath(kActivityID), FakeResponse::json(shareAnswer("https://q.example/activity.html?id=a1")));
    const auto card = openCard([&](QRCodeViewController& screen) { screen.setActivityAtom(post(activityJson())); },
                               *narrow.stack);
    EXPECT_EQ(card->qrImageView()->frame().size, CGSizeMake(200, 200));
    EXPECT_EQ(card->qrImageView()->image()->bitmap().width(), 400);
    const UIView* container = card->qrCardView()->superview();
    EXPECT_EQ(container->frame().size.height, 407);
    EXPECT_LE(container->frame().origin.y, 100);
}

// Without a URL the retry view shows and the bar stays untitled; a retry that succeeds builds the
// card once, with the round's suffix once.
TEST_F(QRCardTest, AFailedRequestOffersARetryThatBuildsTheCardOnce) {
    server.route("GET", sharePath(kRoundID), FakeResponse::json(envelope(500), 500));
    const auto shown = round(roundJson(kRoundID, kMe, true));
    const auto card = openCard([&](QRCodeViewController& screen) { screen.setCheckinAtom(shown); });
    ASSERT_TRUE(card->failedView());
    EXPECT_FALSE(card->qrCardView());
    EXPECT_EQ(card->navTitleLable()->text(), "");

    server.route("GET", sharePath(kRoundID), FakeResponse::json(shareAnswer("https://q.example/checkin.html?id=w")));
    card->retryGenerateQRCodeAction();
    ASSERT_TRUE(world.runUntil([&] { return card->qrCardView() != nullptr; }));
    EXPECT_FALSE(card->failedView());
    EXPECT_EQ(card->qrURL(), "https://q.example/checkin.html?id=w&cid=" + std::to_string(kRoundID) + "&code=0427");
    EXPECT_EQ(card->view()->findViewsOfType<QVImageView>().size(), 2u) << "one icon, one code";
}

// The card alone (not its save button) goes into the album at twice its size, and still reads;
// an album the user refused says so.
TEST_F(QRCardTest, SavingPutsTheCardIntoTheAlbum) {
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    server.route("GET", sharePath(kActivityID), FakeResponse::json(shareAnswer("https://q.example/activity.html?id=a1")));
    const auto card = openCard([&](QRCodeViewController& screen) { screen.setActivityAtom(post(activityJson())); });
    card->qrSaveAction();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"QR_SAVE_RESULT_OK"});
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(ALAssetsLibrary::albumFolder())) {
        saved.push_back(entry.path());
    }
    ASSERT_EQ(saved.size(), 1u);
    const auto picture = UIImage::imageWithContentsOfFile(saved.front());
    ASSERT_TRUE(picture);
    const CGSize cardSize = card->qrCardView()->frame().size;
    EXPECT_EQ(picture->bitmap().width(), 2 * cardSize.width);
    EXPECT_EQ(picture->bitmap().height(), 2 * cardSize.height);
    EXPECT_EQ(decoded(*picture), std::vector<std::string>{"https://q.example/activity.html?id=a1"});

    for (ToastView* toast : screens.stack->view()->findViewsOfType<ToastView>()) {
        toast->removeFromSuperview();
    }
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Denied);
    card->qrSaveAction();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"QR_SAVE_RESULT_FAIL"});
}

}  // namespace
}  // namespace quelto::testing
