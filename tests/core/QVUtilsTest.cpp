/*
 * Checks the QVUtils helpers against exact expected values: digests, voice lengths, phone numbers,
 * dates, text sizes and limits, permissions, an animation and pictures. The tests run in the
 * simulated world that WorldTest supplies as `world`, where the clock, the main loop and the
 * device services are set by hand, so a setting has to come before the call it should affect. Work
 * that a helper leaves to the main queue shows up once the test turns the loop with pump() or
 * runUntil(). Tests that need a visible screen use a second fixture, which first puts up a window
 * with a navigation stack.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/Clock.h"
#include "services/ALAssetsLibrary.h"
#include "services/AVAudioSession.h"
#include "services/AVCaptureDevice.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "services/Reachability.h"
#include "support/TestWorld.h"
#include "ui/CAAnimation.h"
#include "ui/NSStringDrawing.h"
#include "ui/ToastView.h"
#include "ui/UINavigationController.h"
#include "ui/UIImage.h"
#include "ui/UITextField.h"
#include "ui/UITextInputMode.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::WorldTest;
using namespace std::chrono_literals;

class QVUtilsTest : public WorldTest {};

TEST_F(QVUtilsTest, DigestsAreBase64OfMD5AndAnUnreadableFileHasNone) {
    EXPECT_EQ(QVUtils::stringMD5(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(QVUtils::stringMD5("123456"), "4QrcOUm6Wau+VuBX8g+IPg==");
    // An MD5 digest has 16 bytes whatever the input, and base64 turns 16 bytes into six groups of
    // four characters, padding included: 24.
    EXPECT_EQ(QVUtils::stringMD5("密码").size(), 24u);

    testing::TempDir folder;
    const auto file = folder.path() / "voice.amr";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before fileMD5 opens it.
    std::ofstream(file, std::ios::binary) << "123456";
    EXPECT_EQ(QVUtils::fileMD5(file), QVUtils::stringMD5("123456"));
    // Opening the stream creates the file, so this one exists with no bytes and has the digest of
    // empty text, unlike the missing file below.
    std::ofstream(folder.path() / "empty", std::ios::binary).flush();
    EXPECT_EQ(QVUtils::fileMD5(folder.path() / "empty"), QVUtils::stringMD5(""));
    EXPECT_EQ(QVUtils::fileMD5(folder.path() / "missing"), std::nullopt);
    // A folder exists but cannot be read as a file, so it counts as unreadable too.
    EXPECT_EQ(QVUtils::fileMD5(folder.path()), std::nullopt);
}

TEST_F(QVUtilsTest, VoiceLengthsCountEveryStartedSecond) {
    // A part of a second counts as a whole one: 999 ms gives 1 second, and 59001 ms gives 60,
    // which carries over to 1'0". Minutes are left out below one minute and do not carry into
    // hours, so 3600000 ms reads 60'0".
    const std::pair<std::int64_t, std::string> cases[] = {
        {75000, "1'15\""}, {999, "1\""}, {0, "0\""}, {59001, "1'0\""}, {3600000, "60'0\""}, {60000, "1'0\""},
    };
    for (const auto& [milliseconds, text] : cases) {
        EXPECT_EQ(QVUtils::changeSecondsToMinute(milliseconds), text) << milliseconds;
    }
}

TEST_F(QVUtilsTest, MobileAndPhoneNumbers) {
    // A mobile number is eleven digits starting with 1. The second digit is free, as 10000000000
    // shows, while spaces and a +86 prefix are refused rather than stripped.
    const std::pair<std::string, bool> mobile[] = {
        {"19999999999", true}, {"13800138000", true}, {"10000000000", true}, {"1380013800", false},
        {"138 0013 8000", false}, {"+8613800138000", false}, {"23800138000", false}, {"", false},
    };
    for (const auto& [text, expected] : mobile) {
        EXPECT_EQ(QVUtils::isMobileNumber(text), expected) << text;
    }
    // The phone rule is wider than the mobile rule: seven digits pass, while six are too few and
    // 23 too many.
    EXPECT_TRUE(QVUtils::isPhoneNumber("13412345678"));
    EXPECT_TRUE(QVUtils::isPhoneNumber("1234567"));
    EXPECT_FALSE(QVUtils::isPhoneNumber("123456"));
    EXPECT_FALSE(QVUtils::isPhoneNumber("12345678901234567890123"));
}

TEST_F(QVUtilsTest, DisplayTimesAroundToday) {
    // The clock reads 2015-06-15 12:00 UTC; tests run in UTC.
    world.clock().setNow(std::chrono::sys_days{std::chrono::year{2015} / 6 / 15} + 12h);
    const auto at = [](int y, unsigned m, unsigned d, int h, int min) {
        return Date(std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours{h} + std::chrono::minutes{min});
    };
    // Today gives the time alone, an earlier day of this year adds month and day, and an earlier
    // year gives the full date.
    EXPECT_EQ(QVUtils::getDateString(at(2015, 6, 15, 9, 5)), "09:05");
    EXPECT_EQ(QVUtils::getDateString(at(2015, 4, 20, 8, 30)), "04-20 08:30");  // an earlier month, a later day
    EXPECT_EQ(QVUtils::getDateString(at(2015, 6, 14, 23, 59)), "06-14 23:59");
    EXPECT_EQ(QVUtils::getDateString(at(2014, 12, 31, 18, 0)), "2014-12-31 18:00");
    // This is just twelve hours ahead of the clock, but it is the next calendar day. A later day
    // takes the full form even within the same year.
    EXPECT_EQ(QVUtils::getDateString(at(2015, 6, 16, 0, 0)), "2015-06-16 00:00");
}

TEST_F(QVUtilsTest, TextSizesRoundUpAndEmptyTextTakesNoRoom) {
    const UIFont font = UIFont::systemFontOfSize(15);
    // CGSize{} is zero in both directions, so empty text does not even keep the height of one
    // line.
    EXPECT_EQ(QVUtils::computeTextSize("", font, CGSizeMake(100, 100)), CGSize{});
    // A Chinese character at 10 pt is exactly 10 wide and stays 10.
    EXPECT_EQ(QVUtils::computeTextSize("中", UIFont::systemFontOfSize(10), CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).width, 10);
    const CGRect raw = NSStringDrawing::boundingRectWithSize("ab", CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX), font, {});
    // If the raw width were already whole, rounding up would change nothing and the comparison
    // below would prove nothing.
    ASSERT_NE(raw.size.width, std::ceil(raw.size.width));
    const CGSize size = QVUtils::computeTextSize("ab", font, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX));
    EXPECT_EQ(size, CGSizeMake(std::ceil(raw.size.width), std::ceil(raw.size.height)));
}

TEST_F(QVUtilsTest, TheTextLimitWaitsForAPinyinCompositionAndNeverSplitsAnEmoji) {
    UITextInputMode::setActiveInputModes({UITextInputMode("zh-Hans")});
    auto field = std::make_shared<UITextField>();
    // Nine characters, one short of the limit of 10. The six units of marked text that follow
    // bring the field to 15, which stays uncut while the composition is open.
    field->insertText("一二三四五六七八九");
    field->setMarkedText("shi yi");
    QVUtils::limitTextField(10, field.get());
    EXPECT_EQ(field->text(), "一二三四五六七八九shi yi");  // still composing
    // Inserting replaces the marked text and ends the composition. The field then holds 9 + 2 = 11
    // characters, and the limit drops the last one.
    field->insertText("十一");
    QVUtils::limitTextField(10, field.get());
    EXPECT_EQ(field->text(), "一二三四五六七八九十");

    UITextInputMode::setActiveInputModes({UITextInputMode("en-US")});
    field->setText("abcdefghi😀");  // the emoji takes units 10 and 11
    // A cut at exactly 10 units would leave half of the emoji's surrogate pair, so the whole emoji
    // goes and the text ends at 9 units, below the limit.
    QVUtils::limitTextField(10, field.get());
    EXPECT_EQ(field->text(), "abcdefghi");

    field->setText("  abcdefghijk  ");
    // The field holds 15 units, but without the spaces it has 11, which is within 12. The length
    // is therefore judged without them.
    QVUtils::limitTextFieldRemoveSpaces(12, field.get());
    EXPECT_EQ(field->text(), "  abcdefghijk  ");  // no cut, so the spaces stay
    // Now 11 letters exceed 5. The spaces go first and the cut comes after, or the result would be
    // "  abc" instead of "abcde".
    QVUtils::limitTextFieldRemoveSpaces(5, field.get());
    EXPECT_EQ(field->text(), "abcde");
}

TEST_F(QVUtilsTest, ChineseIsFoundByTheUnifiedIdeographsBlock) {
    // U+4E00 is the first character of the block, so this pins the lower bound as inclusive.
    EXPECT_TRUE(QVUtils::IsChinese("\u4E00"));
    // One ideograph anywhere in the text is enough.
    EXPECT_TRUE(QVUtils::IsChinese("Tom汤姆"));
    EXPECT_FALSE(QVUtils::IsChinese("Tom 42"));
    // Chinese punctuation lies outside the ideographs block and does not count as Chinese.
    EXPECT_FALSE(QVUtils::IsChinese("，。"));
    EXPECT_FALSE(QVUtils::IsChinese(""));
}

// Puts a window with a navigation stack on screen, because the helpers under test look up the
// visible screen themselves and are given no window. The members are ready before the constructor
// body joins them.
class QVUtilsScreenTest : public QVUtilsTest {
protected:
    QVUtilsScreenTest() {
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> home = std::make_shared<UIViewController>();
    // Members are initialized in the order of declaration, so this must stay below `home`, which
    // it takes as its root.
    std::shared_ptr<UINavigationController> stack = std::make_shared<UINavigationController>(home);
};

TEST_F(QVUtilsScreenTest, TheNetworkCheckShowsOneToastPerCallOnlyWhenAsked) {
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    EXPECT_TRUE(QVUtils::checkNetWorkEnable(true));
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    EXPECT_FALSE(QVUtils::checkNetWorkEnable(false));
    EXPECT_FALSE(QVUtils::checkNetWorkEnable(true));
    // Calls are not merged: of the three made offline, the two that pass true leave one toast
    // each, which makes the two counted below.
    EXPECT_FALSE(QVUtils::checkNetWorkEnable(true));
    EXPECT_EQ(stack->view()->findViewOfType<ToastView>(), nullptr);  // shown from the main queue
    world.loop().pump();
    const auto toasts = stack->view()->findViewsOfType<ToastView>();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]->message(), "ALERT_NO_NETWORK");
    EXPECT_FALSE(toasts[0]->title().has_value());
    world.clock().advance(2s);
    EXPECT_TRUE(stack->view()->findViewsOfType<ToastView>().empty());
}

TEST_F(QVUtilsScreenTest, TheTopMostScreenFollowsPresentationsAndTheStack) {
    EXPECT_EQ(QVUtils::topMostController(home.get()), nullptr);  // presents nothing, not a stack
    // Without an argument the search starts from the visible window, and the stack gives way to
    // the controller on its top.
    EXPECT_EQ(QVUtils::topMostController(), home.get());
    auto detail = std::make_shared<UIViewController>();
    stack->pushViewController(detail, false);
    EXPECT_EQ(QVUtils::topMostController(), detail.get());
    auto modal = std::make_shared<UIViewController>();
    detail->presentViewController(modal, false);
    // A presented controller wins over the one that presents it, although `detail` is still on top
    // of the stack.
    EXPECT_EQ(QVUtils::topMostController(), modal.get());

    QVUtils::showAlert("Title", "Message");
    // The alert lands on the top-most screen, here the modal one, and is there without turning the
    // loop, unlike the toast of the network check.
    EXPECT_NE(modal->view()->findViewOfType<ToastView>(), nullptr);
}

TEST_F(QVUtilsTest, PermissionsFollowTheSystemsStatusAndAnswer) {
    std::optional<bool> answer;
    QVUtils::havePhotoPermissionWithoutDetermined([&](bool granted) { answer = granted; });
    // A status that was never determined counts as granted here. The answer arrives before the
    // call returns, so no loop is turned.
    EXPECT_EQ(answer, true);  // never asked yet

    answer.reset();
    // Fixes what the simulated user will say. The next call really asks, so its answer comes later
    // and the loop has to turn for it.
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setUserGrantsAccess(false);
    QVUtils::havePhotoPermission([&](bool granted) { answer = granted; });
    ASSERT_TRUE(world.runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatus::Denied);

    answer.reset();
    QVUtils::haveCameraPermission([&](bool granted) { answer = granted; });
    ASSERT_TRUE(world.runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
    answer.reset();
    QVUtils::haveCameraPermission([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, true);  // decided: answered at once

    AVAudioSession::sharedInstance().microphoneQuestion().setUserGrantsAccess(false);
    // The microphone helper returns its answer directly instead of through a callback.
    EXPECT_FALSE(QVUtils::haveMicrophonePermission());
    AVAudioSession::sharedInstance().setOffersRecordPermission(false);
    // A session that does not offer the question counts as granted, even though the user set up
    // above would refuse.
    EXPECT_TRUE(QVUtils::haveMicrophonePermission());
}

TEST_F(QVUtilsTest, TheShakeSwingsLessEachTime) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 40));
    QVUtils::shakeX(view.get());
    // The cast gives null both when no animation has this key and when it is of another class, so
    // the check below covers both.
    auto shake = std::dynamic_pointer_cast<CAKeyframeAnimation>(view->layer().animationForKey("position"));
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->keyPath, "position");
    EXPECT_DOUBLE_EQ(shake->duration, 1);
    // The ten values alternate left and right around the centre at x = 50, and each swing is 0.85
    // of the one before: 20 left, 17 right, 14.45 left, 12.2825 right, 10.440125 left. The array
    // holds the five left swings, and the right ones follow from them.
    const double left[] = {20, 14.45, 10.440125, 7.543, 5.4498};
    ASSERT_EQ(shake->values.size(), 10u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(50 - shake->values[2 * i].x, left[i], 1e-3);
        EXPECT_NEAR(shake->values[2 * i + 1].x - 50, left[i] * 0.85, 1e-3);
    }
    EXPECT_EQ(view->center(), CGPointMake(50, 20));  // the view itself does not move
}

TEST_F(QVUtilsTest, PictureHelpers) {
    const auto dot = QVUtils::createImageFromColor(UIColor::fromRGB(241, 122, 93));
    EXPECT_EQ(dot->size(), CGSizeMake(1, 1));
    EXPECT_EQ(dot->bitmap().rgba(), (std::vector<std::uint8_t>{241, 122, 93, 255}));

    const auto wide = QVBtn::imageWithColor(UIColor::blackColor(), CGSizeMake(102, 52));
    const auto square = QVUtils::CropSqureImage(wide);
    // The 102 x 52 picture leaves 100 and 50 after taking off 2, so the side is 50.
    EXPECT_EQ(square->size(), CGSizeMake(50, 50));  // the side is the smaller of w - 2 and h - 2

    const auto resized = QVUtils::resizeImage(UIImage::imageNamed("nocontain_img"), CGSizeMake(80, 80));
    EXPECT_EQ(resized->name(), "nocontain_img");
    EXPECT_EQ(resized->size(), CGSizeMake(80, 80));

    // 10 x 10 points become 20 x 20 pixels at the screen's scale of 2, so pixel (10, 10) lies in
    // the middle. Index 3 of a pixel is its alpha.
    const auto rounded = QVUtils::roundedRectImageFromImage(wide, CGSizeMake(10, 10), 5);
    Bitmap pixels = rounded->bitmap();
    EXPECT_EQ(pixels.pixel(0, 0)[3], 0);      // a corner is cut away
    EXPECT_EQ(pixels.pixel(10, 10)[3], 255);  // the middle stays

    // The extension is matched without regard to case. An unknown extension and a missing one both
    // fall back to application/octet-stream.
    EXPECT_EQ(QVUtils::getFileMIME("a/photo.JPG"), "image/jpeg");
    EXPECT_EQ(QVUtils::getFileMIME("voice.amr"), "audio/amr");
    EXPECT_EQ(QVUtils::getFileMIME("archive.xyz"), "application/octet-stream");
    EXPECT_EQ(QVUtils::getFileMIME("README"), "application/octet-stream");
}

TEST_F(QVUtilsTest, PicturesStoredTurnedAreDrawnUpright) {
    // Stored 40 x 20 turned a quarter: upright it is 20 x 40 points with the red half on top.
    const auto camera = std::make_shared<UIImage>(testing::redBlueBitmap(40, 20), 1.0, UIImageOrientation::Right);
    ASSERT_EQ(camera->size(), CGSizeMake(20, 40));
    for (const auto& drawn : {QVUtils::resizeImage(camera, CGSizeMake(10, 20)),
                              QVUtils::roundedRectImageFromImage(camera, CGSizeMake(10, 20), 1)}) {
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->imageOrientation(), UIImageOrientation::Up);
        Bitmap pixels = drawn->bitmap();  // 20 x 40 at the screen's scale of 2
        ASSERT_EQ(pixels.width(), 20);
        // Drawn without the turn, the halves would lie side by side with red on the left, so this
        // corner would be blue and the bottom left one red.
        EXPECT_EQ(pixels.pixel(15, 5)[0], 255) << "top right is red";
        EXPECT_EQ(pixels.pixel(15, 5)[2], 0);
        EXPECT_EQ(pixels.pixel(5, 35)[0], 0) << "bottom left is blue";
        EXPECT_EQ(pixels.pixel(5, 35)[2], 255);
    }
}

// A picture asked for at the size it has (an @2x resource shown at its own size) keeps every
// pixel: a resampling pass would soften a picture of fine detail.
TEST_F(QVUtilsTest, APictureResizedToItsOwnSizeKeepsEveryPixel) {
    // Neighbouring pixels are pure black and white, so blending even two of them would give a grey
    // that the exact comparison at the end catches.
    Bitmap checks(40, 30);
    for (int y = 0; y < checks.height(); ++y) {
        for (int x = 0; x < checks.width(); ++x) {
            const std::uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
            std::uint8_t* pixel = checks.pixel(x, y);
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    }
    // 40 x 30 pixels at scale 2 measure 20 x 15 points, the very size asked for below, so each
    // source pixel has one target pixel.
    const auto picture = std::make_shared<UIImage>(checks, 2.0);
    const auto drawn = QVUtils::resizeImage(picture, CGSizeMake(20, 15));  // at the screen's scale of 2
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), CGSizeMake(20, 15));
    EXPECT_EQ(drawn->bitmap().rgba(), checks.rgba());
}

TEST_F(QVUtilsTest, AResizedIconIsMadeOnceAndAnotherPictureNameOrSizeIsSeen) {
    // A picture without a name is resized afresh every time.
    const auto fresh = [](const UIImage& source, CGSize size) {
        // The copy is built from the bitmap alone and carries no name, so its pixels serve as a
        // reference that no remembered result can affect.
        return QVUtils::resizeImage(std::make_shared<UIImage>(source.bitmap()), size)->bitmap().rgba();
    };
    const auto icon = std::make_shared<UIImage>(testing::redBlueBitmap(40, 20));
    icon->setName("icon");
    const auto first = QVUtils::resizeImage(icon, CGSizeMake(10, 20));
    // Comparing shared pointers compares addresses: the second call must return the same object,
    // not merely an equal picture.
    EXPECT_EQ(QVUtils::resizeImage(icon, CGSizeMake(10, 20)), first);
    EXPECT_EQ(first->bitmap().rgba(), fresh(*icon, CGSizeMake(10, 20)));
    EXPECT_EQ(first->name(), "icon");

    const auto wider = QVUtils::resizeImage(icon, CGSizeMake(20, 10));
    EXPECT_EQ(wider->size(), CGSizeMake(20, 10));
    EXPECT_EQ(wider->bitmap().rgba(), fresh(*icon, CGSizeMake(20, 10)));

    // Another picture of the same name, as after the resources changed.
    const auto other = std::make_shared<UIImage>(testing::redBlueBitmap(20, 40));
    other->setName("icon");
    // Name and size match the first request but the source differs, so a result remembered by name
    // and size alone would return the old pixels here.
    EXPECT_EQ(QVUtils::resizeImage(other, CGSizeMake(10, 20))->bitmap().rgba(), fresh(*other, CGSizeMake(10, 20)));

    icon->setName("renamed");
    // Same picture and size as the first request, but the name has changed since, and the result
    // must carry the new one.
    EXPECT_EQ(QVUtils::resizeImage(icon, CGSizeMake(10, 20))->name(), "renamed");
}

TEST_F(QVUtilsTest, TheActionSheetThemeChangesOnlyItsOwnValues) {
    const ActionSheetTheme theme = QVUtils::getQVActionSheetTheme();
    EXPECT_EQ(theme.backgroundStyle, ActionSheetStyle::Solid);
    EXPECT_EQ(theme.normalButtonColor, UIColor::fromRGB(241, 122, 93));
    EXPECT_EQ(theme.destructiveButtonColor, UIColor::fromRGB(87, 109, 130));
    EXPECT_EQ(QVUtils::getLableActiveLinkAttributes().foregroundColor, UIColor::fromRGB(87, 109, 130));
    EXPECT_EQ(QVUtils::getLableLinkAttributes().underlineStyle, NSUnderlineStyleNone);
}

}  // namespace
}  // namespace quelto
