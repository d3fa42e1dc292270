/*
 * Drives alerts, toasts, action sheets, the progress HUD and the application object the way a user
 * and the system would, and checks what their callbacks receive and when the views go. Time passes
 * by advancing the world's clock and posted work runs by pumping its main loop, so no test here
 * sleeps. Opening a URL and ending the process are replaced by closures where a test must survive
 * them. Two tests use the built-in behaviour instead: one lets the main loop stop, the other
 * starts real programs.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"
#include "services/UIApplication.h"
#include "support/TestWorld.h"
#include "ui/ActionSheet.h"
#include "ui/ProgressHUD.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"
#include "ui/UIAlertView.h"
#include "ui/UIAlertViewDelegate.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::WorldTest;

class AlertsAndToastsTest : public WorldTest {};

// Copies what it needs while the click is being reported, because the alert leaves the screen with
// the tap. The alert gets it as a plain pointer, so it has to be declared before the alert and
// outlive it.
class AlertAnswers : public UIAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView* alert, std::size_t index) override {
        clicked = index;
        tag = alert->tag();
        // An alert without an input style may have no field, so the pointer is tested first and
        // the text stays empty in that case.
        text = alert->textFieldAtIndex(0) ? alert->textFieldAtIndex(0)->text() : "";
    }
    std::optional<std::size_t> clicked;
    int tag = -1;
    std::string text;
};

TEST_F(AlertsAndToastsTest, AnAlertsButtonRunsTheDelegateAndTheAlertGoes) {
    AlertAnswers answers;
    auto alert = std::make_shared<UIAlertView>("Title", "Message", &answers, "GLOBAL_CANCEL",
                                               std::vector<std::string>{"GLOBAL_OK"});
    alert->setTag(1);
    // The input style gives the alert the text field that the test types into below.
    alert->setAlertViewStyle(UIAlertViewStyle::PlainTextInput);
    alert->show();
    alert.reset();  // the platform keeps a shown alert

    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    auto shown = UIAlertView::visibleAlerts().front();
    EXPECT_EQ(shown->buttonTitleAtIndex(1), "GLOBAL_OK");
    shown->textFieldAtIndex(0)->insertText("reply");
    // The cancel title passed to the constructor takes index 0 and the other titles follow, so
    // GLOBAL_OK is button 1.
    EXPECT_TRUE(shown->tapButtonAtIndex(1));
    EXPECT_EQ(answers.clicked, 1u);
    EXPECT_EQ(answers.tag, 1);
    EXPECT_EQ(answers.text, "reply");
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(AlertsAndToastsTest, AToastGoesAfterTwoSecondsOrAtATap) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto toast = ToastView::showInView(view.get(), std::nullopt, "ALERT_NO_NETWORK");
    EXPECT_EQ(view->findViewOfType<ToastView>(), toast.get());
    EXPECT_EQ(toast->backgroundColor(), UIColor::colorWithWhite(0, 0.45));
    // The two steps pin the limit to the millisecond: at 1999 ms the toast must still be there, at
    // 2000 ms it must be gone.
    world.clock().advance(std::chrono::milliseconds(1999));
    EXPECT_NE(view->findViewOfType<ToastView>(), nullptr);
    world.clock().advance(std::chrono::milliseconds(1));
    EXPECT_EQ(view->findViewOfType<ToastView>(), nullptr);

    auto tapped = ToastView::showInView(view.get(), "Title", "Message");
    tapped->tap();
    EXPECT_EQ(view->findViewOfType<ToastView>(), nullptr);
    std::weak_ptr<ToastView> gone = tapped;
    // The test gives up its own reference and then pumps the loop, so that posted work still
    // holding the toast can finish. If the weak pointer is alive after that, something such as the
    // timer keeps the toast.
    tapped.reset();
    world.loop().pump();
    EXPECT_TRUE(gone.expired());
    world.clock().advance(std::chrono::seconds(3));  // its timer went with it
}

TEST_F(AlertsAndToastsTest, AnActionSheetButtonReportsItsSectionAndIndex) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto section = std::make_shared<ActionSheetSection>("Delete?", "", std::vector<std::string>{"GLOBAL_OK", "GLOBAL_CANCEL"});
    auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{section});
    std::optional<NSIndexPath> pressed;
    sheet->setButtonPressedBlock([&](ActionSheet* shown, NSIndexPath indexPath) {
        pressed = indexPath;
        // The block itself takes the sheet away. A tap alone does not: the block in the next test
        // leaves this out, and its sheet answers three taps in a row.
        shown->dismissAnimated(true);
    });
    sheet->showInView(view.get(), true);
    EXPECT_TRUE(view->findViewOfType<ActionSheet>()->tapButtonAtIndexPath({0, 1}));
    EXPECT_EQ(pressed, (NSIndexPath{0, 1}));
    EXPECT_EQ(view->findViewOfType<ActionSheet>(), nullptr);
}

// The groups stand at the bottom of the dimmed view, the last one lowest, so a finger finds
// every button, as the terminal's taps do.
TEST_F(AlertsAndToastsTest, AnActionSheetStacksItsSectionsAtTheBottomWithinAFingersReach) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto entries = std::make_shared<ActionSheetSection>("举报这条内容？", std::nullopt,
                                                        std::vector<std::string>{"举报", "删除"});
    auto close = std::make_shared<ActionSheetSection>(std::nullopt, std::nullopt, std::vector<std::string>{"取消"});
    auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{entries, close});
    std::vector<NSIndexPath> pressed;
    sheet->setButtonPressedBlock([&](ActionSheet*, NSIndexPath indexPath) { pressed.push_back(indexPath); });
    sheet->showInView(window.get(), true);
    world.loop().pump();

    // With a window of 320 by 480 and a margin of 8 the group is 320 - 16 = 304 wide, and its
    // lower edge lies at 472. The other group ends 8 above its top.
    EXPECT_EQ(close->frame(), CGRectMake(8, 480 - 8 - ActionSheetSection::kButtonHeight, 304, ActionSheetSection::kButtonHeight));
    EXPECT_EQ(CGRectGetMaxY(entries->frame()), close->frame().origin.y - 8);
    EXPECT_GT(entries->buttons()[0]->frame().origin.y, CGRectGetMaxY(entries->titleLabel()->frame()));
    for (const auto& [section, index] : {std::pair{entries.get(), 1}, std::pair{entries.get(), 0}, std::pair{close.get(), 0}}) {
        const UIButton& button = *section->buttons()[static_cast<std::size_t>(index)];
        // The bounds are in the button's own coordinates, and converting to a null view gives
        // those of the window, which the touch needs. A tap in the middle then goes by position,
        // so a button covered or placed outside its parents would not answer.
        const CGRect frame = button.convertRectToView(button.bounds(), nullptr);
        TouchScreen::current().tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    }
    EXPECT_EQ(pressed, (std::vector<NSIndexPath>{{0, 1}, {0, 0}, {1, 0}}));
}

TEST_F(AlertsAndToastsTest, TheHUDRunsItsBlockOffTheMainThreadAndHidesAfterIt) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto hud = ProgressHUD::showHUDAddedTo(view.get(), true);
    EXPECT_EQ(ProgressHUD::HUDForView(view.get()), hud.get());
    // Atomic because the block writes it on a worker while this thread reads it.
    std::atomic<bool> ranOffMain{false};
    const auto mainThread = std::this_thread::get_id();
    bool completed = false;
    hud->showWhileExecuting([&] { ranOffMain = std::this_thread::get_id() != mainThread; }, true,
                            [&] { completed = true; });
    ASSERT_TRUE(world.runUntil([&] { return completed; }));
    EXPECT_TRUE(ranOffMain);
    EXPECT_EQ(ProgressHUD::HUDForView(view.get()), nullptr);

    auto later = ProgressHUD::showHUDAddedTo(view.get(), false);
    // The delay is in seconds, and the clock is moved by exactly that much, so the HUD has to go
    // at the limit and not some time after it.
    later->hide(true, 20);
    world.clock().advance(std::chrono::seconds(20));
    EXPECT_EQ(ProgressHUD::HUDForView(view.get()), nullptr);
}

TEST_F(AlertsAndToastsTest, TheApplicationOpensURLsAndExitsThroughWhatTestsInstall) {
    UIApplication& application = UIApplication::sharedApplication();
    std::vector<std::string> opened;
    application.setOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(application.openURL("tel://10086"));
    EXPECT_EQ(opened, (std::vector<std::string>{"tel://10086"}));

    std::optional<int> exitStatus;
    // With this closure in place exitProcess returns, so the test can go on and read the status.
    application.setTerminator([&](int status) { exitStatus = status; });
    application.exitProcess(0);
    EXPECT_EQ(exitStatus, 0);

    int expired = 0;
    UIBackgroundTaskIdentifier task = UIBackgroundTaskInvalid;
    // The handler holds task by reference, as the identifier is known only once this call has
    // returned. Expiry comes later, so the handler then ends the right task and the count drops to
    // zero.
    task = application.beginBackgroundTaskWithExpirationHandler([&] {
        ++expired;
        application.endBackgroundTask(task);
    });
    application.expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);

    bool heard = false;
    auto token = NotificationCenter::defaultCenter().addObserver(UIApplicationDidEnterBackgroundNotification,
                                                                 [&](const Notification&) { heard = true; });
    application.enterBackground();
    // The loop is not pumped in between, so the observer must have been called before
    // enterBackground returned.
    EXPECT_TRUE(heard);
}

// Without a terminator of its own the app does not end the process under its running workers:
// the main loop stops once the task that asked has returned, and the status waits for main().
TEST_F(AlertsAndToastsTest, ByDefaultEndingStopsTheMainLoopAndKeepsTheStatusForMain) {
    UIApplication& application = UIApplication::sharedApplication();
    bool returned = false;
    // The request is made from a task because run() has to be under way when it comes. The flag
    // shows that exitProcess gave control back, and run() returning shows that the loop stopped.
    world.loop().post([&] {
        application.exitProcess(3);
        returned = true;
    });
    world.loop().run();
    EXPECT_TRUE(returned);
    EXPECT_EQ(application.requestedExitStatus(), 3);
}

TEST(UIApplicationOpenerTest, TheSpawningOpenerPassesTheURLAsOneArgumentWithoutAShell) {
    // "true" ignores its argument; a shell would have run the second command.
    EXPECT_TRUE(UIApplication::spawningOpener("true")("x; false"));
    // The program starts but exits with a failure, so the answer depends on its exit status and
    // not just on the start. The next line covers a program that cannot be started at all.
    EXPECT_FALSE(UIApplication::spawningOpener("false")("x"));
    EXPECT_FALSE(UIApplication::spawningOpener("/no/such/program")("x"));
}

}  // namespace
}  // namespace quelto
