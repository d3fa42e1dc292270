#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NSCalendar.h"
#include "foundation/Timer.h"
#include "services/BarcodeCapture.h"
#include "services/BarcodeCaptureDelegate.h"
#include "services/SystemSoundPlayer.h"
#include "services/UIApplication.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "ui/ActionSheetDatePicker.h"
#include "ui/ActionSheetStringPicker.h"
#include "ui/UIImageView.h"
#include "ui/UILongPressGestureRecognizer.h"
#include "ui/UIMenuController.h"
#include "ui/UISwipeGestureRecognizer.h"
#include "ui/UISwitch.h"
#include "ui/ActionSheet.h"
#include "ui/ActionSheetSection.h"
#include "ui/ImageCodec.h"
#include "ui/ProgressHUD.h"
#include "ui/AttributedLabel.h"
#include "ui/AttributedLabelDelegate.h"
#include "ui/NSDataDetector.h"
#include "support/TestWorld.h"
#include "ui/TerminalScreen.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/ToastView.h"
#include "ui/UIActionSheet.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIActionSheetDelegate.h"
#include "ui/UIAlertView.h"
#include "ui/UIAlertViewDelegate.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UIKeyboard.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextFieldDelegate.h"
#include "ui/UIImage.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

// A sign-in form over a short list: a label, a phone field that takes at most 11 characters,
// a secure field, a button, a hidden label and three rows, the second holding a button.
class FormScreen : public UIViewController, public UITextFieldDelegate, public UITableViewDataSource,
                   public UITableViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("登录");
        add(std::make_shared<UILabel>(CGRectMake(20, 70, 280, 20)))->setText("欢迎");
        phone = add(std::make_shared<UITextField>(CGRectMake(20, 100, 280, 40)));
        phone->setPlaceholder("手机号");
        phone->setDelegate(this);
        password = add(std::make_shared<UITextField>(CGRectMake(20, 150, 280, 40)));
        password->setPlaceholder("密码");
        password->setSecureTextEntry(true);
        password->setText("secret");
        login = add(std::make_shared<UIButton>(CGRectMake(20, 200, 280, 44)));
        login->setTitle("登录", UIControlStateNormal);
        login->addTarget(this, [this](UIControl*) { ++logins; }, UIControlEventTouchUpInside);
        auto hidden = add(std::make_shared<UILabel>(CGRectMake(20, 250, 280, 20)));
        hidden->setText("hidden");
        hidden->setHidden(true);
        table = add(std::make_shared<UITableView>(CGRectMake(0, 300, 320, 268)));
        table->setDataSource(this);
        table->setDelegate(this);
        table->reloadData();
    }

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* field, NSRange range,
                                                                  const std::string& text) override {
        return field->text().size() - range.length + text.size() <= 11;
    }

    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, NSIndexPath indexPath) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle);
        cell->textLabel()->setText(names[indexPath.row]);
        cell->detailTextLabel()->setText(indexPath.row == 0 ? "在线" : "");
        if (indexPath.row == 1) {
            auto remove = std::make_shared<UIButton>(CGRectMake(250, 5, 60, 34));
            remove->setTitle("删除", UIControlStateNormal);
            remove->addTarget(this, [this](UIControl*) { ++removals; }, UIControlEventTouchUpInside);
            cell->contentView()->addSubview(remove);
        }
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) override { selected = indexPath.row; }
    bool tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath indexPath) override { return indexPath.row == 2; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView*, UITableViewCellEditingStyle, NSIndexPath) override {
        ++deletions;
    }

    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> view) {
        this->view()->addSubview(view);
        return view;
    }

    const char* names[3] = {"张三", "李四", "王五"};
    std::shared_ptr<UITextField> phone;
    std::shared_ptr<UITextField> password;
    std::shared_ptr<UIButton> login;
    std::shared_ptr<UITableView> table;
    int logins = 0;
    int removals = 0;
    int deletions = 0;
    std::optional<std::size_t> selected;
};

struct AlertClicks : UIAlertViewDelegate, UIActionSheetDelegate {
    void alertViewClickedButtonAtIndex(UIAlertView*, std::size_t index) override { alert = index; }
    void actionSheetClickedButtonAtIndex(UIActionSheet*, std::size_t index) override { sheet = index; }
    std::optional<std::size_t> alert;
    std::optional<std::size_t> sheet;
};

class TerminalScreenTest : public WorldTest {
protected:
    TerminalScreenTest() {
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        world.loop().pump();
    }

    // Runs the commands, lets the loop turn, and gives what the terminal printed meanwhile.
    std::string perform(std::initializer_list<const char*> commands) {
        out.str("");
        for (const char* command : commands) {
            terminal.perform(command);
        }
        world.loop().pump();
        return out.str();
    }

    std::shared_ptr<FormScreen> form = std::make_shared<FormScreen>();
    std::shared_ptr<UINavigationController> stack = std::make_shared<UINavigationController>(form);
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    std::ostringstream out;
    int quits = 0;
    TerminalScreen terminal{*window, out, [this] { ++quits; }};
};

TEST_F(TerminalScreenTest, TheOutlineShowsTheTopScreenAndPrintsOnlyWhenItChanges) {
    const std::string shown = perform({"show"});
    EXPECT_EQ(shown,
              "[screen] 登录\n"
              "  label \"欢迎\"\n"
              "  field \"\" placeholder \"手机号\"\n"
              "  field \"••••••\" placeholder \"密码\"\n"
              "  button \"登录\"\n"
              "  row \"张三 | 在线\"\n"
              "  row \"李四\"\n"
              "    button \"删除\"\n"
              "  row \"王五\"\n"
              "[end]\n");
    EXPECT_EQ(perform({}), "");  // a turn that changed nothing prints nothing

    // A toast comes up over it, printed at once, and its going is printed too.
    ToastView::showInView(form->view(), std::nullopt, "网络不可用");
    world.loop().pump();
    EXPECT_NE(out.str().find("  toast \"网络不可用\"\n[end]\n"), std::string::npos) << out.str();
    out.str("");
    world.clock().advance(2s);
    EXPECT_EQ(out.str(), shown);
}

// A line that stayed prints nothing, even when a line went above it and another came below it
// in the same turn (a turning banner beside a ticker set to the same text again).
TEST_F(TerminalScreenTest, ALineThatOnlyMovedAmongChangesIsNotPrinted) {
    auto above = form->add(std::make_shared<UILabel>(CGRectMake(20, 272, 280, 20)));
    above->setText("第一页");
    auto ticker = form->add(std::make_shared<UILabel>(CGRectMake(20, 250, 280, 20)));
    ticker->setText("集合时间改为早上 7 点");
    perform({"show"});
    out.str("");
    above->removeFromSuperview();
    ticker->setText("集合时间改为早上 7 点");
    form->add(std::make_shared<UILabel>(CGRectMake(20, 272, 280, 20)))->setText("第二页");
    world.loop().pump();
    EXPECT_EQ(out.str(), "- label \"第一页\"\n+ label \"第二页\"\n");
}

// A line takes the place only of a line of its own kind: a text that came where a spinner went is
// new, not the spinner changed (a page's heading as its loading ends).
TEST_F(TerminalScreenTest, ATextThatCameWhereASpinnerWentIsNew) {
    auto spinner = form->add(std::make_shared<UIActivityIndicatorView>(CGRectMake(140, 272, 40, 40)));
    spinner->setAccessibilityLabel("加载中");
    spinner->startAnimating();
    perform({"show"});
    out.str("");
    spinner->removeFromSuperview();
    form->add(std::make_shared<UILabel>(CGRectMake(20, 272, 280, 20)))->setText("隐私政策");
    world.loop().pump();
    EXPECT_EQ(out.str(), "- waiting \"加载中\"\n+ label \"隐私政策\"\n");
}

// A line is printed only when what it says changed: a button that moved out of the row around
// it, where it stays on the screen (its line loses the row's indent), is not printed.
TEST_F(TerminalScreenTest, ALineThatSaysWhatItSaidIsNotPrinted) {
    auto row = form->add(std::make_shared<UITableViewCell>());
    row->setFrame(CGRectMake(0, 250, 320, 40));
    auto name = std::make_shared<UILabel>(CGRectMake(10, 0, 200, 40));
    name->setText("张三");
    row->contentView()->addSubview(name);
    auto remove = std::make_shared<UIButton>(CGRectMake(250, 5, 60, 30));
    remove->setTitle("移除", UIControlStateNormal);
    row->contentView()->addSubview(remove);
    const std::string before = perform({"show"});
    EXPECT_NE(before.find("  row \"张三\"\n    button \"移除\"\n"), std::string::npos) << before;
    out.str("");
    remove->removeFromSuperview();
    remove->setFrame(CGRectMake(250, 255, 60, 30));
    form->add(remove);
    world.loop().pump();
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(perform({"show"}).find("  row \"张三\"\n  button \"移除\"\n"), std::string::npos) << out.str();
}

// A countdown on the screen prints only the lines it changed each second; a command's change and
// another screen or an alert print the whole screen.
TEST_F(TerminalScreenTest, AChangeThatCameByItselfPrintsOnlyItsLines) {
    auto count = form->add(std::make_shared<UILabel>(CGRectMake(20, 272, 280, 20)));
    count->setText("60秒");
    int left = 60;
    const auto tick = Timer::scheduled(1s, true, [&] { count->setText(std::to_string(--left) + "秒"); });
    perform({"show"});
    out.str("");
    world.clock().advance(2s);
    EXPECT_EQ(out.str(), "~ label \"59秒\"\n~ label \"58秒\"\n");

    out.str("");
    auto note = form->add(std::make_shared<UILabel>(CGRectMake(20, 250, 280, 20)));
    note->setText("已发送");
    world.loop().pump();
    note->removeFromSuperview();
    world.loop().pump();
    EXPECT_EQ(out.str(), "+ label \"已发送\"\n- label \"已发送\"\n");

    const std::string typed = perform({"tap 手机号", "type 1"});
    EXPECT_EQ(typed.rfind("[screen] 登录\n", 0), 0u) << typed;
    EXPECT_NE(typed.find("  field \"1\" placeholder \"手机号\" focused\n"), std::string::npos) << typed;

    auto alert = std::make_shared<UIAlertView>("提示", "验证码已发送", nullptr, "确定", std::vector<std::string>{});
    alert->show();
    EXPECT_EQ(perform({}).rfind("[screen] 登录\n", 0), 0u);
    out.str("");
    world.clock().advance(1s);
    EXPECT_EQ(out.str(), "~ label \"57秒\"\n");
    alert->tapButtonAtIndex(0);
    EXPECT_EQ(perform({}).rfind("[screen] 登录\n", 0), 0u);

    auto second = std::make_shared<UIViewController>();
    second->setTitle("详情");
    stack->pushViewController(second, false);
    EXPECT_EQ(perform({}), "[screen] 详情\n[end]\n");
}

// What the phone makes beside its screen comes a line each, as it comes: sounds, the vibration,
// a notification shown now (one due later does not show) and a link handed to the system,
// also from another thread.
TEST_F(TerminalScreenTest, SoundsVibrationsNotificationsAndOpenedLinksArePrintedALineEach) {
    perform({"show"});
    out.str("");
    SystemSoundPlayer::sharedPlayer().play(SystemSound::MessageReceived);
    SystemSoundPlayer::sharedPlayer().play(SystemSound::Vibrate);
    UILocalNotification notice;
    notice.fireDate = world.clock().now();
    notice.alertBody = "张三：\"你好\"";
    UIApplication::sharedApplication().scheduleLocalNotification(notice);
    notice.fireDate = world.clock().now() + 1h;
    notice.alertBody = "later";
    UIApplication::sharedApplication().scheduleLocalNotification(notice);
    std::thread([] { SystemSoundPlayer::sharedPlayer().play(SystemSound::MessageSent); }).join();
    UIApplication::sharedApplication().openURL("https://downloads.quelto.example/install.plist");
    world.loop().pump();
    EXPECT_EQ(out.str(),
              "[sound] message received\n[vibration]\n[notification] \"张三：\\\"你好\\\"\"\n[sound] message sent\n"
              "[open] https://downloads.quelto.example/install.plist\n");
}

TEST_F(TerminalScreenTest, TapsGoThroughTheTouchScreenToButtonsAndRows) {
    EXPECT_EQ(perform({"tap 登录", "tap \"王五\"", "tap 删除", "tap 张三 | 在线"}), "");
    EXPECT_EQ(form->logins, 1);
    EXPECT_EQ(form->removals, 1);
    EXPECT_EQ(form->selected, 0u);

    // A view laid over the button would take the finger, as on the phone: the tap says so.
    auto cover = form->add(std::make_shared<UIView>(CGRectMake(0, 190, 320, 60)));
    EXPECT_EQ(perform({"tap 登录"}),
              "! \"登录\" is under a view that shows nothing, from 0 190 to 320 250, which takes the touch\n");
    EXPECT_EQ(form->logins, 1);
    cover->removeFromSuperview();

    // A label showing the button's text, listed first (a keypad's typed digit), leaves the tap to
    // the button.
    auto echo = std::make_shared<UILabel>(CGRectMake(20, 40, 280, 20));
    echo->setText("登录");
    form->view()->insertSubview(echo, 0);
    EXPECT_EQ(perform({"tap 登录"}).find('!'), std::string::npos);
    EXPECT_EQ(form->logins, 2);
    echo->removeFromSuperview();
    perform({});

    EXPECT_EQ(perform({"tap 赵六"}), "! nothing to tap is called \"赵六\"\n");
    form->names[2] = "张三丰";
    form->table->reloadData();
    world.loop().pump();
    EXPECT_EQ(perform({"tap 张"}), "! \"张\" could be any of: row \"张三 | 在线\" at 160 322, row \"张三丰\" at 160 410; "
                                   "name it by more of its text or tap at its point\n");
    EXPECT_EQ(perform({"tap 三丰"}).find('!'), std::string::npos);  // a part naming one item will do
    EXPECT_EQ(form->selected, 2u);
}

// A picture, which the outline does not list, is tapped at its point; two taps there in a row
// are a double tap. A point off the screen is no point, but a text to look for.
TEST_F(TerminalScreenTest, TapAtAPointReachesWhatTheOutlineDoesNotList) {
    auto picture = form->add(std::make_shared<UIView>(CGRectMake(20, 250, 100, 40)));
    int singles = 0;
    int doubles = 0;
    auto single = std::make_shared<UITapGestureRecognizer>();
    single->addTarget(this, [&](UIGestureRecognizer*) { ++singles; });
    auto twice = std::make_shared<UITapGestureRecognizer>();
    twice->numberOfTapsRequired = 2;
    twice->addTarget(this, [&](UIGestureRecognizer*) { ++doubles; });
    single->requireGestureRecognizerToFail(twice.get());
    picture->addGestureRecognizer(single);
    picture->addGestureRecognizer(twice);
    world.loop().pump();

    EXPECT_EQ(perform({"tap at 70 270"}), "");
    world.clock().advance(1s);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(perform({"tap at 70 270", "tap at 70.5 270"}), "");
    world.clock().advance(1s);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(perform({"tap at 30 210"}), "");
    EXPECT_EQ(form->logins, 1) << "a control at the point takes the tap";
    EXPECT_EQ(perform({"tap at 9000 270"}), "! nothing to tap is called \"at 9000 270\"\n");
}

TEST_F(TerminalScreenTest, TypingGoesToTheTappedFieldThroughItsDelegate) {
    EXPECT_EQ(perform({"type 1"}), "! no field has the focus; tap one first\n");
    perform({"tap 手机号"});
    EXPECT_TRUE(form->phone->isFirstResponder());
    EXPECT_TRUE(UIKeyboard::current().isVisible());
    const std::string typed = perform({"type 1380013800", "type 0", "type 9", "delete 2", "type 12"});
    EXPECT_EQ(typed.find("! the field refused \"9\"\n"), typed.find('!')) << typed;
    EXPECT_EQ(form->phone->text(), "13800138012");
    EXPECT_NE(typed.find("field \"13800138012\" placeholder \"手机号\" focused\n"), std::string::npos) << typed;
    EXPECT_EQ(perform({"delete x"}), "! delete takes a count from 1 to 1000\n");
}

TEST_F(TerminalScreenTest, AnAlertOnTopTakesTheTapsUntilItGoes) {
    AlertClicks clicks;
    auto alert = std::make_shared<UIAlertView>("提示", "确定退出?", &clicks, "取消", std::vector<std::string>{"退出"});
    alert->show();
    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("  row \"王五\"\n[alert] \"提示 | 确定退出?\"\n  button \"取消\"\n  button \"退出\"\n[end]\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(perform({"tap 登录"}), "! the alert has no button \"登录\"\n");
    perform({"tap 退出", "tap 登录"});
    EXPECT_EQ(clicks.alert, 1u);
    EXPECT_EQ(form->logins, 1);

    auto sheet = std::make_shared<UIActionSheet>("头像", &clicks, "取消", std::nullopt,
                                                 std::vector<std::string>{"拍照", "从相册选择"});
    sheet->showInView(form->view());
    EXPECT_NE(perform({}).find("  sheet \"头像\"\n    button \"拍照\"\n    button \"从相册选择\"\n    button \"取消\"\n"),
              std::string::npos);
    perform({"tap 相册"});
    EXPECT_EQ(clicks.sheet, 1u);
    EXPECT_FALSE(sheet->isVisible());
}

// An alert's text field is listed under it, taken by a tap and typed into like any field.
TEST_F(TerminalScreenTest, AnAlertsTextFieldIsTypedInto) {
    AlertClicks clicks;
    auto alert = std::make_shared<UIAlertView>("", "", &clicks, "取消", std::vector<std::string>{"发送"});
    alert->setAlertViewStyle(UIAlertViewStyle::PlainTextInput);
    alert->textFieldAtIndex(0)->setPlaceholder("回复刘洋");
    alert->show();
    const std::string typed = perform({"tap 回复刘洋", "type 周六见"});
    EXPECT_NE(typed.find("[alert] \"\"\n  field \"周六见\" placeholder \"回复刘洋\" focused\n  button \"取消\"\n"),
              std::string::npos)
        << typed;
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "周六见");
    perform({"tap 发送"});
    EXPECT_EQ(clicks.alert, 1u);
}

// The app's own sheet takes the taps while it shows, also of a text the screen under it has.
TEST_F(TerminalScreenTest, TheAppsActionSheetTakesTheTapsWhileItShows) {
    auto entries = std::make_shared<ActionSheetSection>("退出吗？", std::nullopt, std::vector<std::string>{"登录", "取消"});
    auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{entries});
    std::vector<NSIndexPath> pressed;
    sheet->setButtonPressedBlock([&](ActionSheet* shown, NSIndexPath indexPath) {
        pressed.push_back(indexPath);
        shown->dismissAnimated(false);
    });
    sheet->showInView(form->view(), false);
    world.loop().pump();
    // Listed as a sheet by its title, with its buttons under it.
    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("  sheet \"退出吗？\"\n    button \"登录\"\n    button \"取消\"\n"), std::string::npos) << shown;
    EXPECT_EQ(perform({"tap 欢迎"}), "! nothing to tap is called \"欢迎\"\n");
    perform({"tap 登录"});
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].row, 0u);
    EXPECT_EQ(form->logins, 0);
    perform({"tap 登录"});
    EXPECT_EQ(form->logins, 1);
}

struct LinkTaps : AttributedLabelDelegate {
    void attributedLabelDidSelectLinkWithURL(AttributedLabel*, const std::string& url) override { heard.push_back(url); }
    void attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel*, const std::string& number) override {
        heard.push_back("tel " + number);
    }
    std::vector<std::string> heard;
};

// A rich label's links and phone numbers are items of their own, tapped on their text by their
// text or, a link, by its address.
TEST_F(TerminalScreenTest, LinksInARichLabelAreTappedByTheirTextOrAddress) {
    LinkTaps taps;
    auto label = std::make_shared<AttributedLabel>(CGRectMake(0, 250, 320, 48));
    label->setNumberOfLines(0);
    label->setEnabledTextCheckingTypes(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber);
    label->setText("看 https://q.example/w 打 13812345678");
    label->setDelegate(&taps);
    form->view()->addSubview(label);
    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("  label \"看 https://q.example/w 打 13812345678\"\n"
                         "    link \"https://q.example/w\"\n    link \"13812345678\"\n"),
              std::string::npos)
        << shown;
    perform({"tap 13812345678"});
    perform({"tap https://q.example/w"});
    perform({"tap q.example"});
    EXPECT_EQ(taps.heard, (std::vector<std::string>{"tel 13812345678", "https://q.example/w", "https://q.example/w"}));
}

// Screens that hide the bar and draw their own go back by a swipe from the left edge.
TEST_F(TerminalScreenTest, WithoutTheBarBackSwipesInFromTheLeftEdge) {
    stack->setNavigationBarHidden(true, false);
    auto second = std::make_shared<UIViewController>();
    stack->pushViewController(second, false);
    auto edge = std::make_shared<UIScreenEdgePanGestureRecognizer>();
    edge->edges = UIRectEdgeLeft;
    edge->addTarget(second.get(), [weakStack = std::weak_ptr(stack)](UIGestureRecognizer* pan) {
        if (auto shown = weakStack.lock(); shown && pan->state() == UIGestureRecognizerState::Began) {
            shown->popViewControllerAnimated(true);
        }
    });
    second->view()->addGestureRecognizer(edge);
    perform({"show"});
    EXPECT_EQ(perform({"back"}).find("!"), std::string::npos);
    EXPECT_EQ(stack->topViewController(), form.get());
    EXPECT_EQ(perform({"back"}), "! this screen has no way back\n");
}

TEST_F(TerminalScreenTest, BackPopsTheStackOrPressesTheLeftButton) {
    auto second = std::make_shared<UIViewController>();
    second->setTitle("详情");
    stack->pushViewController(second, false);
    EXPECT_NE(perform({}).find("[screen] 详情\n"), std::string::npos);
    perform({"back"});
    EXPECT_EQ(stack->topViewController(), form.get());
    EXPECT_EQ(perform({"back"}), "! this screen has no way back\n");

    int closes = 0;
    form->navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        "关闭", UIBarButtonItemStyle::Plain, [&closes](UIBarButtonItem*) { ++closes; }));
    EXPECT_NE(perform({"show", "back", "tap 关闭"}).find("  button \"关闭\" bar\n"), std::string::npos);
    EXPECT_EQ(closes, 2);
}

TEST_F(TerminalScreenTest, WaitHoldsTheNextCommandsForThatLongOnTheClock) {
    perform({"wait 5", "tap 登录", "quit", "tap 登录"});
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(4900ms);
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(100ms);
    EXPECT_EQ(form->logins, 1);
    EXPECT_EQ(quits, 1);  // nothing runs after quit

    struct Case {
        const char* command;
        const char* problem;
    };
    const Case cases[] = {
        {"wait", "! wait takes a number of seconds up to 3600\n"},
        {"wait for", "! wait for what? Name a text of the screen\n"},
        {"wait -1", "! wait takes a number of seconds up to 3600\n"},
        {"wait 1e9", "! wait takes a number of seconds up to 3600\n"},
        {"wait nan", "! wait takes a number of seconds up to 3600\n"},
        {"fly", "! unknown command \"fly\"; type help for the commands\n"},
    };
    TerminalScreen other(*window, out, [] {});
    for (const Case& c : cases) {
        out.str("");
        other.perform(c.command);
        EXPECT_EQ(out.str(), c.problem) << c.command;
    }
}

// The finger goes down on the control at once and lifts inside it after the time on the clock;
// the next commands wait for the lift.
TEST_F(TerminalScreenTest, HoldPressesTheControlAndLiftsTheFingerAfterThatLong) {
    std::vector<std::string> events;
    auto talk = form->add(std::make_shared<UIButton>(CGRectMake(20, 272, 280, 26)));
    talk->setTitle("按住 说话", UIControlStateNormal);
    const auto note = [&](const char* event) {
        return [&events, event](UIControl*) { events.push_back(event); };
    };
    talk->addTarget(form.get(), note("down"), UIControlEventTouchDown);
    talk->addTarget(form.get(), note("up inside"), UIControlEventTouchUpInside);
    talk->addTarget(form.get(), note("up outside"), UIControlEventTouchUpOutside);

    perform({"hold 按住 说话 2", "tap 登录"});
    EXPECT_EQ(events, (std::vector<std::string>{"down"}));
    world.clock().advance(1900ms);
    EXPECT_EQ(events, (std::vector<std::string>{"down"}));
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(100ms);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside"}));
    EXPECT_EQ(form->logins, 1);

    struct Case {
        const char* command;
        const char* problem;
    };
    const Case cases[] = {
        {"hold", "! hold what, and how long? Name a text of the screen and a number of seconds\n"},
        {"hold 说话", "! hold what, and how long? Name a text of the screen and a number of seconds\n"},
        {"hold 说话 -1", "! hold takes a number of seconds up to 3600\n"},
        {"hold 说话 1e9", "! hold takes a number of seconds up to 3600\n"},
        {"hold 说话 soon", "! hold takes a number of seconds up to 3600\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(perform({c.command}), c.problem) << c.command;
    }
    EXPECT_EQ(perform({"hold 飞机 1"}).rfind("! ", 0), 0u) << "nothing shows that text";
    EXPECT_EQ(events.size(), 2u);
}

// The next commands run once the awaited text shows, or after two minutes with a problem.
TEST_F(TerminalScreenTest, WaitForHoldsTheNextCommandsUntilTheScreenShowsTheText) {
    auto note = std::make_shared<UILabel>(CGRectMake(20, 250, 280, 20));
    const auto arrival = Timer::scheduled(3s, false, [&] {
        note->setText("已发送");
        form->add(note);
    });
    perform({"wait for 已发送", "tap 登录"});
    world.clock().advance(2900ms);
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(100ms);
    world.loop().pump();
    EXPECT_EQ(form->logins, 1);

    // Already shown: the next command runs in the next turn of the loop.
    perform({"wait for \"已发送\"", "tap 登录"});
    world.clock().advance(0s);
    EXPECT_EQ(form->logins, 2);

    const std::string late = perform({"wait for 收到", "tap 登录"});
    world.clock().advance(119s);
    EXPECT_EQ(form->logins, 2);
    out.str("");
    world.clock().advance(1s);
    world.loop().pump();
    EXPECT_EQ(out.str().rfind("! the screen did not show \"收到\" within 120 seconds\n", 0), 0u) << out.str();
    EXPECT_EQ(form->logins, 3);
}

// The counterpart: the next commands wait while the screen shows a text (a request's spinner),
// at most two minutes.
TEST_F(TerminalScreenTest, WaitWhileHoldsTheNextCommandsUntilTheTextGoes) {
    auto note = form->add(std::make_shared<UILabel>(CGRectMake(20, 250, 280, 20)));
    note->setText("正在保存");
    const auto saved = Timer::scheduled(3s, false, [&] { note->removeFromSuperview(); });
    perform({"wait while 正在保存", "tap 登录"});
    world.clock().advance(2900ms);
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(100ms);
    world.loop().pump();
    EXPECT_EQ(form->logins, 1);

    perform({"wait while 欢迎", "tap 登录"});
    world.clock().advance(119s);
    EXPECT_EQ(form->logins, 1);
    out.str("");
    world.clock().advance(1s);
    world.loop().pump();
    EXPECT_EQ(out.str().rfind("! the screen still showed \"欢迎\" after 120 seconds\n", 0), 0u) << out.str();
    EXPECT_EQ(form->logins, 2);
}

// A waiting spinner is listed with its text; a tap on what it covers (by name or at a point)
// runs once it goes, as a person waits for it, and after two minutes is refused as covered.
TEST_F(TerminalScreenTest, ATapUnderAWaitingSpinnerWaitsForItToGo) {
    auto hud = ProgressHUD::showHUDAddedTo(form->view(), false);
    hud->labelText = "正在保存…";
    const auto done = Timer::scheduled(3s, false, [&] { hud->hide(false); });
    const std::string shown = perform({"show", "tap 登录", "tap at 160 222"});
    EXPECT_NE(shown.find("  waiting \"正在保存…\"\n"), std::string::npos) << shown;
    world.clock().advance(2900ms);
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(100ms);
    world.loop().pump();
    EXPECT_EQ(form->logins, 2);
    EXPECT_EQ(out.str().find("! "), std::string::npos) << out.str();

    auto stuck = ProgressHUD::showHUDAddedTo(form->view(), false);
    perform({"tap 登录"});
    world.clock().advance(120s);
    world.loop().pump();
    EXPECT_NE(out.str().find("! \"登录\" is under waiting \"\", which takes the touch"), std::string::npos) << out.str();
    EXPECT_EQ(form->logins, 2);
}

// The app's waiting view turns a picture in the spinner's stead: it is a waiting spinner too,
// where a still picture (a tick) on the panel is a toast; so is a spinner of its own while it
// turns (by a message being sent). A toast goes by itself as well: a tap on what it covers
// runs once it went.
TEST_F(TerminalScreenTest, WhatTurnsIsListedAsWaitingAndATapUnderAToastWaitsForIt) {
    auto hud = ProgressHUD::showHUDAddedTo(form->view(), false);
    hud->mode = ProgressHUDMode::CustomView;
    auto turning = std::make_shared<UIImageView>(CGRectMake(0, 0, 80, 80));
    turning->setAnimationImages({std::make_shared<UIImage>(Bitmap(8, 8)), std::make_shared<UIImage>(Bitmap(8, 8))});
    turning->startAnimating();
    hud->setCustomView(turning);
    EXPECT_NE(perform({"show"}).find("  waiting \"\"\n"), std::string::npos) << out.str();
    turning->stopAnimating();
    EXPECT_NE(perform({"show"}).find("  toast \"\"\n"), std::string::npos) << out.str();
    hud->hide(false);
    auto sending = form->add(std::make_shared<UIActivityIndicatorView>(CGRectMake(280, 250, 20, 20)));
    sending->startAnimating();
    EXPECT_NE(perform({"show"}).find("  waiting \"\"\n"), std::string::npos) << out.str();
    sending->stopAnimating();
    EXPECT_EQ(perform({"show"}).find("waiting"), std::string::npos) << out.str();

    ToastView::showInView(form->view(), std::nullopt, "网络不可用")->setCenter(CGPointMake(160, 222));
    perform({"tap 登录"});
    world.clock().advance(1900ms);
    EXPECT_EQ(form->logins, 0);
    world.clock().advance(100ms);
    world.loop().pump();
    EXPECT_EQ(form->logins, 1);
    EXPECT_EQ(out.str().find("! "), std::string::npos) << out.str();
}


// A screen pushed over the form for the tests below, with views laid where they are told.
class PlainScreen : public UIViewController {
public:
    template <class T>
    std::shared_ptr<T> add(CGRect frame, std::shared_ptr<T> view = std::make_shared<T>(), UIView* parent = nullptr) {
        view->setFrame(frame);
        (parent ? parent : this->view())->addSubview(view);
        return view;
    }
    std::shared_ptr<UILabel> label(CGRect frame, const std::string& text, UIView* parent = nullptr) {
        auto made = add(frame, std::make_shared<UILabel>(), parent);
        made->setText(text);
        return made;
    }
};

class TerminalControlsTest : public TerminalScreenTest {
protected:
    TerminalControlsTest() {
        stack->pushViewController(screen, false);
        world.loop().pump();
    }
    std::shared_ptr<PlainScreen> screen = std::make_shared<PlainScreen>();
};

// Every control has a name a person can type: a switch and an untitled button the label on
// their left, a text view the hint laid inside it, one with nothing around it its kind; a label
// shows and is named without the pictures set in its text.
TEST_F(TerminalControlsTest, ControlsAreNamedByTheirLabelHintPictureOrKind) {
    screen->label(CGRectMake(20, 80, 150, 30), "自动登录");
    auto toggle = screen->add(CGRectMake(250, 80, 51, 31), std::make_shared<UISwitch>());
    auto row = screen->add(CGRectMake(0, 130, 320, 30), std::make_shared<UIView>());
    screen->label(CGRectMake(20, 0, 240, 30), "周六爬山", row.get());
    auto tick = screen->add(CGRectMake(270, 2, 40, 26), std::make_shared<UIButton>(), row.get());
    tick->setImage(UIImage::imageNamed("check_icon_default"), UIControlStateNormal);
    int ticks = 0;
    tick->addTarget(screen.get(), [&ticks](UIControl*) { ++ticks; }, UIControlEventTouchUpInside);
    // A button further along a line is not named by the label at its start (a post's author).
    auto header = screen->add(CGRectMake(0, 162, 320, 16), std::make_shared<UIView>());
    screen->label(CGRectMake(20, 0, 40, 16), "王芳", header.get());
    auto share = screen->add(CGRectMake(280, 0, 30, 16), std::make_shared<UIButton>(), header.get());
    share->setImage(UIImage::imageNamed("share_green"), UIControlStateNormal);
    // Nor is a button lying over the end of a title across the screen (a title bar's add button),
    // or one beside a centred title.
    auto bar = screen->add(CGRectMake(0, 40, 320, 30), std::make_shared<UIView>());
    screen->label(CGRectMake(0, 0, 320, 30), "好友", bar.get());
    auto add = screen->add(CGRectMake(290, 0, 30, 30), std::make_shared<UIButton>(), bar.get());
    add->setImage(UIImage::imageNamed("icon_add_default"), UIControlStateNormal);
    auto chatBar = screen->add(CGRectMake(0, 0, 320, 30), std::make_shared<UIView>());
    screen->label(CGRectMake(50, 0, 220, 30), "阿杰", chatBar.get())->setTextAlignment(NSTextAlignment::Center);
    auto peer = screen->add(CGRectMake(280, 0, 30, 30), std::make_shared<UIButton>(), chatBar.get());
    peer->setImage(UIImage::imageNamed("tab_icon_user_white"), UIControlStateNormal);
    auto feedback = screen->add(CGRectMake(20, 180, 280, 80), std::make_shared<UITextView>());
    screen->label(CGRectMake(5, 0, 270, 30), "请写下你的意见", feedback.get());
    auto chat = screen->add(CGRectMake(20, 280, 280, 36), std::make_shared<UITextView>());
    auto iconed = screen->add(CGRectMake(20, 330, 280, 30), std::make_shared<UILabel>());
    NSAttributedString text("\uFFFC  即将开始的活动");
    iconed->setAttributedText(text);
    // What a button says it is goes before its title, which still names it (a count beside a
    // picture); a text that says it acts as a button is one (a page's footer action).
    auto likes = screen->add(CGRectMake(240, 370, 60, 24), std::make_shared<UIButton>());
    likes->setTitle("8", UIControlStateNormal);
    likes->setAccessibilityLabel("赞 8");
    int liked = 0;
    likes->addTarget(screen.get(), [&liked](UIControl*) { ++liked; }, UIControlEventTouchUpInside);
    screen->label(CGRectMake(0, 400, 320, 40), "发消息")->setAccessibilityTraits(UIAccessibilityTraitButton);

    const std::string shown = perform({"show"});
    for (const char* line : {"  switch \"自动登录\" off\n", "  button \"周六爬山\" picture \"check_icon_default\"\n",
                             "  field \"\" placeholder \"请写下你的意见\"\n", "  field \"\"\n",
                             "  button \"\" picture \"share_green\"\n", "  button \"\" picture \"icon_add_default\"\n",
                             "  button \"\" picture \"tab_icon_user_white\"\n",
                             "  label \"即将开始的活动\"\n", "  button \"赞 8\"\n", "  button \"发消息\"\n"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    }
    // The control goes before the label that names it.
    EXPECT_EQ(perform({"tap 自动登录", "tap 周六爬山", "tap 即将开始的活动"}).find("! "), std::string::npos);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(ticks, 1);
    perform({"tap 请写下你的意见", "type 很好用"});
    EXPECT_EQ(feedback->text(), "很好用");
    perform({"tap field", "type 你好"});
    EXPECT_EQ(chat->text(), "你好");
    EXPECT_EQ(perform({"tap 8"}).find("! "), std::string::npos);
    EXPECT_EQ(liked, 1);
}

// A text several items share is refused with where each is; a control named by it goes first.
TEST_F(TerminalControlsTest, ASharedTextIsRefusedWithWhereEachIs) {
    int presses = 0;
    for (const double y : {100.0, 200.0}) {
        auto more = screen->add(CGRectMake(200, y, 100, 40), std::make_shared<UIButton>());
        more->setTitle("更多", UIControlStateNormal);
        more->addTarget(screen.get(), [&presses](UIControl*) { ++presses; }, UIControlEventTouchUpInside);
    }
    EXPECT_EQ(perform({"tap 更多"}).rfind("! \"更多\" could be any of: button \"更多\" at 250 120, button \"更多\" at "
                                        "250 220; name it by more of its text or tap at its point\n",
                                        0),
              0u);
    EXPECT_EQ(presses, 0);
    perform({"tap at 250 220"});
    EXPECT_EQ(presses, 1);
}

// A swipe prints what it revealed, also when the next command, run in the same turn, takes it
// away: a row's delete button, tapped.
TEST_F(TerminalScreenTest, ARowsDeleteButtonIsPrintedOnceSwipedThoughTheNextCommandTapsIt) {
    const std::string shown = perform({"swipe left 王五", "tap Delete"});
    EXPECT_NE(shown.find("  row \"王五\"\n    button \"Delete\"\n"), std::string::npos) << shown;
    EXPECT_EQ(form->deletions, 1);
}

// The rows of a list are listed in the order they show, also after it scrolled back up.
TEST_F(TerminalScreenTest, RowsAreListedTopToBottomAfterScrolling) {
    form->names[0] = "甲";
    form->names[1] = "乙";
    form->names[2] = "丙";
    form->table->rowHeight = 200;
    form->table->reloadData();
    world.loop().pump();
    form->table->dragTo(CGPointMake(0, 400));
    world.loop().pump();
    form->table->dragTo(CGPointMake(0, 150));
    world.loop().pump();
    const std::string shown = perform({"show"});
    const std::size_t first = shown.find("row \"甲"), second = shown.find("row \"乙");
    ASSERT_NE(first, std::string::npos) << shown;
    ASSERT_NE(second, std::string::npos) << shown;
    EXPECT_LT(first, second) << shown;
}

// A first-time guide laid over the screen is listed by its picture, and a tap on what lies under
// it says so instead of being taken by the guide.
TEST_F(TerminalControlsTest, AGuideOverTheScreenIsListedAndATapUnderItSaysSo) {
    auto open = screen->add(CGRectMake(20, 100, 280, 44), std::make_shared<UIButton>());
    open->setTitle("我的动态", UIControlStateNormal);
    int opened = 0;
    open->addTarget(screen.get(), [&opened](UIControl*) { ++opened; }, UIControlEventTouchUpInside);
    auto guide = screen->add(window->bounds(), std::make_shared<UIView>(), window.get());
    auto picture = screen->add(CGRectMake(0, 80, 320, 200), std::make_shared<UIImageView>(), guide.get());
    picture->setImage(UIImage::imageNamed("guide_self_home_page_0"));
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(screen.get(), [&guide](UIGestureRecognizer*) { guide->removeFromSuperview(); });
    guide->addGestureRecognizer(tap);

    EXPECT_NE(perform({"show"}).find("  picture \"guide_self_home_page_0\"\n"), std::string::npos);
    EXPECT_EQ(perform({"tap 我的动态"}),
              "! \"我的动态\" is under picture \"guide_self_home_page_0\"; tap that first\n");
    EXPECT_EQ(opened, 0);
    perform({"tap guide_self_home_page_0", "wait 0.5"});
    world.clock().advance(500ms);
    perform({"tap 我的动态"});
    EXPECT_EQ(opened, 1);
}

// What asks for an answer before anything else is an alert, named by what it tells the screen
// reader, with what it shows under it (its text that says the same only once), over a screen that
// keeps its own title: a confirmation sheet, a popup screen presented over it. A guide laid over
// the screen goes by what it tells the screen reader too, not by its picture's file.
TEST_F(TerminalControlsTest, WhatAsksFirstIsAnAlertOverTheScreenAndAGuideGoesByItsName) {
    screen->setTitle("资料");
    const auto tapAway = [this](UIView& view) {
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addTarget(screen.get(), [&view](UIGestureRecognizer*) { view.removeFromSuperview(); });
        view.addGestureRecognizer(tap);
    };
    struct Case {
        const char* what;
        std::function<void()> show;
        std::vector<std::string> shown;  // in this order, from the screen's title on
        std::string notShown;
        const char* takeAway;
    };
    const std::vector<Case> cases = {
        {"a confirmation sheet",
         [&] {
             auto section = std::make_shared<ActionSheetSection>("确定删除该聊天吗？", std::string(),
                                                                 std::vector<std::string>{"确定", "取消"});
             auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{section});
             sheet->setAccessibilityViewIsModal(true);
             sheet->setAccessibilityLabel("确定删除该聊天吗？");
             sheet->setButtonPressedBlock([](ActionSheet* shown, NSIndexPath) { shown->dismissAnimated(false); });
             sheet->showInView(screen->view(), false);
         },
         {"[screen] 资料\n", "[alert] \"确定删除该聊天吗？\"\n  button \"确定\"\n  button \"取消\"\n"},
         "label \"确定删除该聊天吗？\"", "tap 取消"},
        {"a popup screen over it",
         [&] {
             auto popup = std::make_shared<PlainScreen>();
             popup->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
             popup->view()->setAccessibilityViewIsModal(true);
             popup->view()->setAccessibilityLabel("报名成功");
             auto heading = popup->label(CGRectMake(20, 200, 280, 30), "报名成功");
             heading->setAccessibilityTraits(UIAccessibilityTraitHeader);
             popup->label(CGRectMake(20, 240, 280, 30), "西湖环湖徒步");
             auto close = popup->add(CGRectMake(20, 300, 280, 44), std::make_shared<UIButton>());
             close->setTitle("关闭", UIControlStateNormal);
             close->addTarget(popup.get(), [popup = popup.get()](UIControl*) { popup->dismissViewControllerAnimated(false); },
                              UIControlEventTouchUpInside);
             screen->presentViewController(popup, false);
         },
         {"[screen] 资料\n", "[alert] \"报名成功\"\n  label \"西湖环湖徒步\"\n  button \"关闭\"\n"},
         "[screen] 报名成功", "tap 关闭"},
        {"a guide",
         [&] {
             auto guide = screen->add(window->bounds(), std::make_shared<UIView>(), window.get());
             auto picture = screen->add(CGRectMake(0, 80, 320, 200), std::make_shared<UIImageView>(), guide.get());
             picture->setImage(UIImage::imageNamed("guide_self_home_page_0"));
             picture->setAccessibilityLabel("个人主页使用提示");
             tapAway(*guide);
         },
         {"[screen] 资料\n", "  picture \"个人主页使用提示\"\n"},
         "guide_self_home_page_0", "tap 个人主页使用提示"},
    };
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.what);
        shown.show();
        world.loop().pump();
        const std::string outline = perform({"show"});
        std::size_t at = 0;
        for (const std::string& line : shown.shown) {
            at = outline.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << outline;
            if (at == std::string::npos) {
                break;
            }
        }
        EXPECT_EQ(outline.find(shown.notShown), std::string::npos) << outline;
        // A tap takes it away.
        EXPECT_EQ(perform({shown.takeAway}).find("! "), std::string::npos);
        world.clock().advance(500ms);
        world.loop().pump();
        EXPECT_EQ(perform({"show"}).find(shown.shown.back()), std::string::npos);
    }
}

// A long press on a message shows its menu, which the outline lists with its items; an item is
// pressed by its title, and a touch elsewhere takes the menu away.
TEST_F(TerminalControlsTest, ALongPressShowsAMenuThatIsListedAndPressed) {
    auto bubble = screen->add(CGRectMake(40, 200, 200, 40), std::make_shared<UIView>());
    screen->label(CGRectMake(10, 5, 180, 30), "明天见", bubble.get());
    std::vector<std::string> done;
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->addTarget(screen.get(), [&](UIGestureRecognizer* recognizer) {
        if (recognizer->state() != UIGestureRecognizerState::Began) {
            return;
        }
        UIMenuController& menu = UIMenuController::sharedMenuController();
        menu.setMenuItems({{"复制", [&done] { done.push_back("copy"); }}, {"删除", [&done] { done.push_back("delete"); }}});
        menu.setTargetRect(bubble->bounds(), bubble.get());
        menu.setMenuVisible(true);
    });
    bubble->addGestureRecognizer(press);

    perform({"long press 明天见"});
    EXPECT_FALSE(UIMenuController::sharedMenuController().isMenuVisible());
    out.str("");
    world.clock().advance(1s);
    world.loop().pump();
    EXPECT_NE(out.str().find("  menu \"\"\n    button \"复制\"\n    button \"删除\"\n[end]\n"), std::string::npos)
        << out.str();
    perform({"tap 删除"});
    EXPECT_EQ(done, std::vector<std::string>{"delete"});
    EXPECT_FALSE(UIMenuController::sharedMenuController().isMenuVisible());

    UIMenuController::sharedMenuController().setMenuVisible(true);
    perform({"tap at 160 400"});
    EXPECT_FALSE(UIMenuController::sharedMenuController().isMenuVisible());
    EXPECT_EQ(perform({"long press 飞机"}), "! nothing to tap is called \"飞机\"\n");
}

// Two taps at once on a named item or at a point are a double tap; a swipe across a row goes
// along that row.
TEST_F(TerminalControlsTest, ADoubleTapAndASwipeAlongANamedItem) {
    auto photo = screen->add(CGRectMake(20, 100, 280, 200), std::make_shared<UIView>());
    screen->label(CGRectMake(100, 90, 80, 20), "照片", photo.get());
    int doubles = 0;
    auto twice = std::make_shared<UITapGestureRecognizer>();
    twice->numberOfTapsRequired = 2;
    twice->addTarget(screen.get(), [&doubles](UIGestureRecognizer*) { ++doubles; });
    photo->addGestureRecognizer(twice);
    perform({"double tap 照片", "double tap at 60 150"});
    EXPECT_EQ(doubles, 2);

    std::vector<UISwipeGestureRecognizerDirection> swipes;
    auto row = screen->add(CGRectMake(0, 350, 320, 44), std::make_shared<UIView>());
    screen->label(CGRectMake(10, 7, 200, 30), "王芳", row.get());
    auto swipe = std::make_shared<UISwipeGestureRecognizer>();
    swipe->direction = UISwipeGestureRecognizerDirectionLeft;
    swipe->addTarget(screen.get(), [&swipes](UIGestureRecognizer*) { swipes.push_back(UISwipeGestureRecognizerDirectionLeft); });
    row->addGestureRecognizer(swipe);
    perform({"swipe left", "swipe left 王芳"});
    EXPECT_EQ(swipes.size(), 1u) << "the screen's middle is not the row";
    EXPECT_EQ(perform({"swipe sideways 王芳"}), "! swipe left, right, up or down, across the screen or across what shows a text\n");
}

// While a picker shows, the outline lists it with its value and only its buttons take a tap;
// pick turns its wheel to a value it shows.
TEST_F(TerminalControlsTest, APickerIsListedTakesAValueAndItsButtons) {
    std::optional<NSDateComponents> chosen;
    const Date start = *NSCalendar::dateFromComponents({2000, 1, 2, 9, 30, 0});
    auto picker = std::make_shared<ActionSheetDatePicker>(
        "选择生日", UIDatePickerMode::Date, start, screen->view(),
        [&chosen](ActionSheetDatePicker*, Date date, UIView*) { chosen = NSCalendar::components(date); });
    picker->setMaximumDate(*NSCalendar::dateFromComponents({2020, 1, 1, 0, 0, 0}));
    picker->showActionSheetPicker();
    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("[picker] \"选择生日\" value \"2000-01-02\"\n  button \"Cancel\"\n  button \"Done\"\n[end]\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(perform({"tap 登录"}), "! the picker has no button \"登录\"\n");
    for (const char* wrong : {"1990-02-30", "2030-01-01", "1990-5-12x", "明天"}) {
        EXPECT_EQ(perform({(std::string("pick ") + wrong).c_str()}),
                  "! the picker has no value \"" + std::string(wrong) + "\"; it shows them as \"2000-01-02\"\n");
    }
    EXPECT_NE(perform({"pick 1990-05-12"}).find("value \"1990-05-12\""), std::string::npos);
    perform({"tap Done"});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::tie(chosen->year, chosen->month, chosen->day), std::make_tuple(1990, 5, 12));
    EXPECT_TRUE(AbstractActionSheetPicker::visiblePickers().empty());
    EXPECT_EQ(perform({"pick 1990-05-12"}), "! no picker shows\n");
}

// A screen whose bar is hidden and that does not go back from the left edge (a photo browser)
// is not swiped: back says where its way back is instead of turning a page.
TEST_F(TerminalControlsTest, BackNeverTurnsThePageOfAScreenWithoutAnEdgeSwipe) {
    stack->setNavigationBarHidden(true, false);
    screen->navigationItem().setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("完成", UIBarButtonItemStyle::Plain, [](UIBarButtonItem*) {}));
    auto pages = screen->add(window->bounds(), std::make_shared<UIScrollView>());
    pages->setPagingEnabled(true);
    pages->setContentSize(CGSizeMake(window->bounds().size.width * 3, window->bounds().size.height));
    pages->setContentOffset(CGPointMake(window->bounds().size.width, 0));
    EXPECT_EQ(perform({"back"}),
              "! this screen has no way back while its bar (\"完成\") is hidden; tap the screen to show it\n");
    EXPECT_EQ(pages->contentOffset().x, window->bounds().size.width);
    EXPECT_EQ(stack->topViewController(), screen.get());
}

// A list of names, each row showing its name and, for a picker, its tick mark: ticked, not
// ticked or locked (a person who cannot be left out). A tap on a row runs `tapped`.
class NamesList : public UITableViewDataSource, public UITableViewDelegate {
public:
    NamesList(std::vector<std::string> names, CGRect frame) : names(std::move(names)) {
        table = std::make_shared<UITableView>(frame);
        table->setDataSource(this);
        table->setDelegate(this);
    }

    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return names.size(); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, NSIndexPath indexPath) override {
        auto cell = std::make_shared<UITableViewCell>();
        const std::string& name = names[indexPath.row];
        cell->textLabel()->setText(name);
        if (decorate) {
            decorate(*cell);
        }
        if (marks) {
            auto mark = std::make_shared<UIImageView>(CGRectMake(290, 12, 20, 20));
            mark->setImage(UIImage::imageNamed("btn_sel_select"));
            const UIAccessibilityTraits lockedMark = UIAccessibilityTraitToggleButton | UIAccessibilityTraitNotEnabled;
            mark->setAccessibilityTraits(name == locked ? lockedMark : UIAccessibilityTraitsOfTick(ticked.contains(name)));
            cell->contentView()->addSubview(mark);
        }
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) override {
        if (tapped) {
            tapped(names[indexPath.row]);
        }
    }

    std::vector<std::string> names;
    bool marks = false;
    std::set<std::string> ticked;
    std::string locked;
    std::function<void(const std::string&)> tapped;
    // Adds to each row's content (a picture over its middle).
    std::function<void(UITableViewCell&)> decorate;
    std::shared_ptr<UITableView> table;
};

// A row named by a part of its text is tapped on that text, as a finger on the words would: a
// picture over the row's middle that takes taps of its own (a post's pictures) is left alone.
TEST_F(TerminalControlsTest, APartOfARowsTextIsTappedWhereTheTextShows) {
    NamesList list({"第一次用胶片"}, CGRectMake(0, 100, 320, 300));
    int pictureTaps = 0;
    list.decorate = [&](UITableViewCell& cell) {
        auto picture = std::make_shared<UIView>(CGRectMake(140, 0, 160, 44));
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addTarget(screen.get(), [&](UIGestureRecognizer*) { ++pictureTaps; });
        picture->addGestureRecognizer(tap);
        cell.contentView()->addSubview(picture);
    };
    std::vector<std::string> opened;
    list.tapped = [&opened](const std::string& name) { opened.push_back(name); };
    screen->add(list.table->frame(), list.table);
    list.table->reloadData();
    perform({"show"});

    EXPECT_EQ(perform({"tap 一次用"}), "");
    world.clock().advance(1s);
    EXPECT_EQ(opened, std::vector<std::string>{"第一次用胶片"});
    EXPECT_EQ(pictureTaps, 0);
}

// Ticks are listed as a switch's state is: on the rows of a picker, "locked" for a row that
// cannot change, so a second tap visibly unticks; each ticked person's avatar lines up in the
// strip along the foot, listed by the name it tells the screen reader and tapped away there.
TEST_F(TerminalControlsTest, TicksAreListedAsASwitchsStateAndTheChosenLineUpInTheStrip) {
    NamesList list({"张三", "李四", "王五"}, CGRectMake(0, 100, 320, 300));
    list.marks = true;
    list.locked = "王五";
    screen->add(list.table->frame(), list.table);
    auto strip = screen->add(CGRectMake(0, 500, 320, 52), std::make_shared<UIScrollView>());
    std::function<void()> lineUp = [&] {
        for (const auto& avatar : std::vector(strip->subviews())) {
            avatar->removeFromSuperview();
        }
        double x = 10;
        for (const std::string& name : list.ticked) {
            auto avatar = screen->add(CGRectMake(x, 6, 40, 40), std::make_shared<UIImageView>(), strip.get());
            avatar->setAccessibilityLabel(name);
            avatar->setUserInteractionEnabled(true);
            auto tap = std::make_shared<UITapGestureRecognizer>();
            tap->addTarget(screen.get(), [&, name](UIGestureRecognizer*) {
                list.ticked.erase(name);
                list.table->reloadData();
                lineUp();
            });
            avatar->addGestureRecognizer(tap);
            x += 50;
        }
    };
    list.tapped = [&](const std::string& name) {
        if (name != list.locked && !list.ticked.erase(name)) {
            list.ticked.insert(name);
        }
        list.table->reloadData();
        lineUp();
    };
    list.table->reloadData();

    const std::string shown = perform({"show"});
    for (const char* line : {"  row \"张三\" not ticked\n", "  row \"李四\" not ticked\n", "  row \"王五\" locked\n"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    }
    std::string ticked = perform({"tap 李四", "tap 王五"});
    EXPECT_NE(ticked.find("  row \"李四\" ticked\n"), std::string::npos) << ticked;
    EXPECT_NE(ticked.find("  row \"王五\" locked\n"), std::string::npos) << ticked;
    EXPECT_NE(ticked.find("  picture \"李四\"\n"), std::string::npos) << "the strip" << ticked;
    // The avatar in the strip goes before the row it repeats, and takes the tick away.
    const std::string unticked = perform({"tap 李四"});
    EXPECT_NE(unticked.find("  row \"李四\" not ticked\n"), std::string::npos) << unticked;
    EXPECT_EQ(unticked.find("picture \"李四\""), std::string::npos) << unticked;
    EXPECT_TRUE(list.ticked.empty());
}

// A picture's tick laid on it (a picture vote's option) shows with its caption: the tick is a
// button that takes no touches, named by the caption on its left; a tap on it reaches the strip
// that ticks, and the line follows. A button that is selected reads as ticked.
TEST_F(TerminalControlsTest, ATickLaidOnAPictureIsListedWithItsState) {
    auto tile = screen->add(CGRectMake(20, 100, 200, 150), std::make_shared<UIImageView>());
    tile->setUserInteractionEnabled(true);
    auto strip = screen->add(CGRectMake(0, 100, 200, 50), std::make_shared<UIView>(), tile.get());
    screen->label(CGRectMake(10, 0, 140, 50), "夕阳", strip.get());
    auto tick = screen->add(CGRectMake(150, 0, 50, 50), std::make_shared<UIButton>(), strip.get());
    tick->setUserInteractionEnabled(false);
    bool ticked = false;
    const auto show = [&] {
        tick->setImage(UIImage::imageNamed(ticked ? "image_vote_select" : "image_vote_no_select"), UIControlStateNormal);
        tick->setAccessibilityTraits(UIAccessibilityTraitsOfTick(ticked));
    };
    show();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(screen.get(), [&](UIGestureRecognizer*) {
        ticked = !ticked;
        show();
    });
    strip->addGestureRecognizer(tap);
    auto original = screen->add(CGRectMake(20, 300, 100, 30), std::make_shared<UIButton>());
    original->setTitle("原图", UIControlStateNormal);
    original->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
    original->addTarget(screen.get(), [&](UIControl*) { original->setSelected(!original->isSelected()); },
                        UIControlEventTouchUpInside);

    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("  label \"夕阳\"\n  button \"夕阳\" picture \"image_vote_no_select\" not ticked\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("  button \"原图\" not ticked\n"), std::string::npos) << shown;
    const std::string after = perform({"tap 夕阳", "tap 原图"});
    EXPECT_TRUE(ticked);
    EXPECT_NE(after.find("  button \"夕阳\" picture \"image_vote_select\" ticked\n"), std::string::npos) << after;
    EXPECT_NE(after.find("  button \"原图\" ticked\n"), std::string::npos) << after;
}

class SearchResults : public UIView {
public:
    using UIView::UIView;
};

// Results laid over a list hide the rows they cover, so each name shows once; a row they cover
// only in part is listed, and a tap on it says what lies over it, even what the outline does not
// list.
TEST_F(TerminalControlsTest, ResultsLaidOverAListHideItsRowsAndATapUnderThemSaysWhatLiesThere) {
    NamesList list({"张三", "李四", "王五"}, CGRectMake(0, 100, 320, 300));
    screen->add(list.table->frame(), list.table);
    list.table->reloadData();
    auto results = screen->add(CGRectMake(0, 100, 320, 120), std::make_shared<SearchResults>());
    results->setBackgroundColor(UIColor::whiteColor());
    NamesList found({"张三"}, results->bounds());
    std::vector<std::string> opened;
    found.tapped = [&opened](const std::string& name) { opened.push_back(name); };
    screen->add(found.table->frame(), found.table, results.get());
    found.table->reloadData();

    const std::string shown = perform({"show"});
    EXPECT_EQ(shown.find("row \"张三\""), shown.rfind("row \"张三\"")) << "once" << shown;
    EXPECT_EQ(shown.find("row \"李四\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("row \"王五\""), std::string::npos) << "half shows" << shown;
    EXPECT_EQ(perform({"tap 王五"}), "! \"王五\" is under what shows row \"张三\", which takes the touch\n");
    // Results that say what they are go by that name; a row they hide is named with them.
    results->setAccessibilityContainerType(UIAccessibilityContainerType::SemanticGroup);
    results->setAccessibilityLabel("搜索结果");
    EXPECT_EQ(perform({"tap 王五"}), "! \"王五\" is under \"搜索结果\", which takes the touch\n");
    EXPECT_EQ(perform({"tap 李四"}), "! \"李四\" is hidden under \"搜索结果\"\n");
    perform({"tap 张三"});
    EXPECT_EQ(opened, std::vector<std::string>{"张三"});
}

// A label is tapped only where the touch goes where a touch on it would: under a control that
// takes it away (a button laid over it) the tap is refused with what lies there; under what
// hands the touch to the same owner (a transparent cover inside its card) it goes on.
TEST_F(TerminalControlsTest, ALabelUnderAControlIsNotTappedThroughIt) {
    screen->label(CGRectMake(20, 300, 200, 20), "19位好友参加");
    auto enrol = screen->add(CGRectMake(20, 290, 280, 44), std::make_shared<UIButton>());
    enrol->setTitle("我要报名", UIControlStateNormal);
    int enrolments = 0;
    enrol->addTarget(screen.get(), [&enrolments](UIControl*) { ++enrolments; }, UIControlEventTouchUpInside);
    auto card = screen->add(CGRectMake(0, 100, 320, 100), std::make_shared<UIView>());
    screen->label(CGRectMake(20, 40, 200, 20), "周六爬山", card.get());
    screen->add(card->bounds(), std::make_shared<UIView>(), card.get());
    int opened = 0;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(screen.get(), [&opened](UIGestureRecognizer*) { ++opened; });
    card->addGestureRecognizer(tap);

    EXPECT_EQ(perform({"tap 19位好友参加"}).rfind("! \"19位好友参加\" is under button \"我要报名\", which takes the touch\n", 0),
              0u);
    EXPECT_EQ(enrolments, 0);
    EXPECT_EQ(perform({"tap 周六爬山"}).find("! "), std::string::npos);
    EXPECT_EQ(opened, 1);
}

// A switch in a list's row goes by the row's title even though the title's label spans the row
// under it; what shows text without taking typing or touches is a label (a disabled field, a
// mark made of a button), a row with nothing to show is left out, a picture that tells the
// screen reader what it shows is named by that (in a row, a part of it), a field without a
// hint by what it tells the screen reader, and a scrolling form lists its parts top to bottom.
TEST_F(TerminalControlsTest, SwitchesInRowsLabelsPicturesAndFormsGoByWhatShows) {
    auto row = screen->add(CGRectMake(0, 70, 320, 44), std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1));
    row->textLabel()->setText("勿扰模式");
    auto toggle = screen->add(CGRectMake(255, 6, 51, 31), std::make_shared<UISwitch>(), row->contentView());
    screen->add(CGRectMake(0, 114, 320, 10), std::make_shared<UITableViewCell>())->setBackgroundColor(UIColor::grayColor());
    auto pill = screen->add(CGRectMake(20, 130, 80, 24), std::make_shared<UITextField>());
    pill->setText("已结束");
    pill->setEnabled(false);
    auto role = screen->add(CGRectMake(120, 130, 40, 24), std::make_shared<UIButton>());
    role->setTitle("群主", UIControlStateNormal);
    role->setUserInteractionEnabled(false);
    auto message = screen->add(CGRectMake(0, 160, 320, 100), std::make_shared<UITableViewCell>());
    auto picture = screen->add(CGRectMake(200, 10, 80, 80), std::make_shared<UIImageView>(), message->contentView());
    picture->setAccessibilityLabel("[图片]");
    auto form = screen->add(CGRectMake(0, 270, 320, 290), std::make_shared<UIScrollView>());
    auto lower = screen->add(CGRectMake(0, 200, 320, 40), std::make_shared<UIView>(), form.get());
    screen->label(CGRectMake(10, 0, 100, 40), "截止时间", lower.get());
    auto caption = screen->add(CGRectMake(60, 10, 200, 60), std::make_shared<UITextView>(), form.get());
    caption->setAccessibilityLabel("图片1的说明");

    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("  row \"勿扰模式\"\n    switch \"勿扰模式\" off\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("  row \"\""), std::string::npos) << "no spacer" << shown;
    EXPECT_NE(shown.find("  label \"已结束\"\n  label \"群主\"\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  row \"[图片]\"\n"), std::string::npos) << shown;
    const std::size_t field = shown.find("  field \"\" named \"图片1的说明\"\n");
    EXPECT_NE(field, std::string::npos) << shown;
    EXPECT_LT(field, shown.find("  label \"截止时间\"\n")) << "top to bottom" << shown;
    EXPECT_EQ(perform({"tap 勿扰模式", "tap 图片1的说明", "type 夕阳"}).find("! "), std::string::npos);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(caption->text(), "夕阳");
}

// A row's arrow reads at its end, as it stands, also in a cell shown before and given more
// texts afterwards (a reused cell whose arrow was made at its first showing).
TEST_F(TerminalControlsTest, ARowsArrowIsReadLastWhateverWasAddedAfterIt) {
    auto row = screen->add(CGRectMake(0, 70, 320, 60), std::make_shared<UITableViewCell>());
    row->accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    row->layoutIfNeeded();
    screen->label(CGRectMake(15, 8, 80, 20), "群介绍", row->contentView());
    screen->label(CGRectMake(100, 20, 180, 20), "每周读一本书", row->contentView());

    const std::string shown = perform({"show"});
    EXPECT_NE(shown.find("  row \"群介绍 | 每周读一本书 | \u203A\"\n"), std::string::npos) << shown;
}

// A screen goes by the heading it shows; a row that shows no text of its own is no item (its
// buttons stand for it, and a picture alone only decorates); a spinner, sheet, alert or picker
// without a text of its own goes by what it tells the screen reader.
TEST_F(TerminalControlsTest, HeadingsRowsOfButtonsAndUntitledOverlaysSayWhatTheyAre) {
    screen->label(CGRectMake(0, 70, 320, 30), "群资料")->setAccessibilityTraits(UIAccessibilityTraitHeader);
    auto entries = screen->add(CGRectMake(0, 100, 320, 60), std::make_shared<UITableViewCell>());
    for (const char* title : {"好友", "群聊"}) {
        const double x = std::string(title) == "好友" ? 0 : 160;
        screen->add(CGRectMake(x, 0, 160, 60), std::make_shared<UIButton>(), entries->contentView())
            ->setTitle(title, UIControlStateNormal);
    }
    auto pointer = screen->add(CGRectMake(0, 160, 320, 10), std::make_shared<UITableViewCell>());
    screen->add(CGRectMake(10, 0, 10, 10), std::make_shared<UIImageView>(), pointer->contentView())
        ->setImage(UIImage::imageNamed("triangle_ios"));
    auto hud = ProgressHUD::showHUDAddedTo(screen->view(), false);
    hud->setAccessibilityLabel("加载中");

    std::string shown = perform({"show"});
    EXPECT_EQ(shown.rfind("[screen] 群资料\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("\n  button \"好友\"\n  button \"群聊\"\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("row \""), std::string::npos) << shown;
    EXPECT_NE(shown.find("  waiting \"加载中\"\n"), std::string::npos) << shown;
    hud->hide(false);

    auto sheet = std::make_shared<UIActionSheet>(std::nullopt, nullptr, "取消", std::nullopt,
                                                 std::vector<std::string>{"从相册选择"});
    sheet->setAccessibilityLabel("上传头像");
    sheet->showInView(screen->view());
    EXPECT_NE(perform({}).find("  sheet \"上传头像\"\n"), std::string::npos);
    sheet->tapButtonAtIndex(0);

    auto picker = std::make_shared<ActionSheetStringPicker>(std::nullopt, std::vector<std::string>{"1", "2"}, 0,
                                                            screen->view(), [](auto*, std::size_t, const std::string&) {});
    picker->setAccessibilityLabel("人数上限");
    picker->showActionSheetPicker();
    EXPECT_NE(perform({}).find("[picker] \"人数上限\" value \"1\"\n"), std::string::npos);
    perform({"tap Cancel"});

    auto alert = std::make_shared<UIAlertView>("", "", nullptr, "取消", std::vector<std::string>{"发送"});
    alert->setAccessibilityLabel("回复秦川");
    alert->show();
    EXPECT_NE(perform({}).find("[alert] \"回复秦川\"\n"), std::string::npos);
    alert->tapButtonAtIndex(0);
}

// A heading that says something else in its place (a tab's title telling the connection's
// state) is the same screen: it prints as changed lines, the title's and the heading's own.
// Another heading in its stead is another screen, printed whole.
TEST_F(TerminalControlsTest, AHeadingChangedInItsPlacePrintsAsAChangedLine) {
    auto heading = screen->label(CGRectMake(0, 70, 320, 30), "消息");
    heading->setAccessibilityTraits(UIAccessibilityTraitHeader);
    screen->label(CGRectMake(20, 120, 280, 30), "阿杰");
    perform({"show"});
    out.str("");
    heading->setText("连接中…");
    world.loop().pump();
    EXPECT_EQ(out.str(), "~ [screen] 连接中…\n~ label \"连接中…\"\n");

    out.str("");
    heading->removeFromSuperview();
    screen->label(CGRectMake(0, 70, 320, 30), "发现")->setAccessibilityTraits(UIAccessibilityTraitHeader);
    world.loop().pump();
    EXPECT_EQ(out.str().rfind("[screen] 发现\n", 0), 0u) << out.str();
}

struct HeardCodes : BarcodeCaptureDelegate {
    void captureResult(BarcodeCapture*, const BarcodeResult& result) override { texts.push_back(result.text); }
    std::vector<std::string> texts;
};

// "camera" holds a picture file up to every running camera; a file that is no picture, or whose
// header claims more pixels than a camera sees, is refused before it is decoded.
TEST_F(TerminalScreenTest, CameraHoldsAPictureFileUpToTheRunningCamera) {
    testing::TempDir folder;
    const std::filesystem::path code = folder.path() / "code.png";
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(testing::ean13Picture("4006381333931")->uprightBitmap());
    testing::writeFile(code, png);
    testing::writeFile(folder.path() / "huge.png", testing::withDeclaredSize(png, 65000, 65000));
    testing::writeFile(folder.path() / "text.png", {'h', 'i'});

    const std::string path = code.string();
    EXPECT_EQ(perform({("camera " + path).c_str()}), "! the camera is off: open the scanner first\n");
    HeardCodes heard;
    const auto camera = std::make_shared<BarcodeCapture>();
    camera->setDelegate(&heard);
    camera->start();
    for (const std::string bad : {"huge.png", "text.png", "missing.png"}) {
        const std::string said = perform({("camera " + (folder.path() / bad).string()).c_str()});
        EXPECT_EQ(said.rfind("! could not read a picture of at most 40 million pixels", 0), 0u) << said;
    }
    EXPECT_EQ(perform({"camera"}), "! camera needs a picture file, such as code.png\n");
    EXPECT_TRUE(heard.texts.empty());
    EXPECT_EQ(perform({("camera " + path).c_str()}), "");
    EXPECT_EQ(heard.texts, std::vector<std::string>{"4006381333931"});
}

}  // namespace
}  // namespace quelto
