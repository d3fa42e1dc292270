// The FAQ, the feedback form and the privacy page against the fake server.

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/GlobalData.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "account/RegisterVerifyViewController.h"
#include "settings/AboutUsViewController.h"
#include "settings/FAQItemViewController.h"
#include "settings/FAQViewController.h"
#include "settings/IdeaFeedbackViewController.h"
#include "settings/PrivacyViewController.h"
#include "settings/SettingNavigationBar.h"
#include "settings/SettingsFixture.h"
#include "support/Screenshots.h"
#include "ui/AttributedLabel.h"
#include "ui/UIAlertView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextView.h"
#include "ui/WebBrowserViewController.h"
#include "ui/WebPageView.h"

namespace quelto {
namespace {

// Each part of this page has a matching check below: the title and the script must leave no trace
// in the text, the headings and paragraphs become lines, the list items get bullets and the link
// must stay a link.
constexpr const char* kPolicy =
    "<html><head><title>隐私政策</title><script>document.write('x')</script></head><body>"
    "<h1>Quelto 隐私政策</h1><p>我们重视您的隐私。本政策说明我们收集哪些信息以及如何使用。</p>"
    "<h2>一、我们收集的信息</h2><ul><li>手机号码，用于登录</li><li>您发布的活动与照片</li></ul>"
    "<p>详情请见 <a href=\"https://quelto.example/privacy\">完整条款</a>。</p></body></html>";

// Adds nothing to SettingsTest; it gives the tests below a suite name of their own.
class WebPagesTest : public SettingsTest {};

TEST_F(WebPagesTest, ThePrivacyPageAsksWithoutTokenInTheTablesLanguageAndShowsThePolicyAsText) {
    // The policy travels as a JSON string inside "data". The route has to stand before the page is
    // pushed, or the page's request would find no answer here.
    harness.server().route("GET", "/setting/policy/",
                           FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", kPolicy}}.dump()));
    launchSignedIn();
    const auto page = push<PrivacyViewController>();
    // The HTML is set only once the answer has been handled, so this wait also covers the request
    // that is counted next.
    ASSERT_TRUE(harness.runUntil([&] { return page->webView()->loadedHTML().has_value(); }));
    const auto requests = requestsTo("/setting/policy/");
    ASSERT_EQ(requests.size(), 1u);
    // The header's value is looked up in the string table. The table shows keys at this point, so
    // the key itself is what arrives.
    EXPECT_EQ(requests[0].headers.value("Accept-Language"), "GLOBAL_LANGUAGE_LOCATION");
    // The user is signed in with "token-1", so an empty header means the page left the token out,
    // not that there was none to send.
    EXPECT_EQ(requests[0].headers.value("Authorization"), "");
    // Blocks are joined by one line break, a list item starts with a bullet and a space, and the
    // link gives only its words, not its address.
    EXPECT_EQ(page->webView()->document().plainText(),
              "Quelto 隐私政策\n我们重视您的隐私。本政策说明我们收集哪些信息以及如何使用。\n一、我们收集的信息\n"
              "\u2022 手机号码，用于登录\n\u2022 您发布的活动与照片\n详情请见 完整条款。");
    const std::string outline = harness.screenOutline();
    EXPECT_NE(outline.find("一、我们收集的信息"), std::string::npos) << outline;
    EXPECT_EQ(outline.find("document.write"), std::string::npos) << outline;
    // With keys switched off the screenshot shows real texts around the policy. They are switched
    // on again after it, so the steps that follow run with keys as before.
    LocalizedStringTable::current().setShowsKeys(false);
    const auto drawn = testing::saveScreenshot(*UIWindow::keyWindow(), "privacy");
    EXPECT_TRUE(drawn.showsText("一、我们收集的信息"));
    EXPECT_TRUE(drawn.showsText("我们重视您的隐私"));
    LocalizedStringTable::current().setShowsKeys(true);

    // Its link opens in the in-app browser.
    const auto& labels = page->webView()->paragraphLabels();
    // The link stands in the policy's closing paragraph, which is why the last label is the one to
    // hold it.
    AttributedLabel& last = *labels.back();
    ASSERT_EQ(last.links().size(), 1u);
    const NSRange range = last.links().front().range;
    // Link ranges count UTF-16 units, while find() gives a position in bytes. The text before the
    // link is four Chinese characters and a space: 13 bytes in UTF-8 but 5 units, so the prefix is
    // cut by bytes and then measured again.
    const std::size_t before = UTF16::length(last.attributedText()->string().substr(0, last.attributedText()->string().find("完整")));
    ASSERT_EQ(range.location, before);
    // The delegate is called directly with the label's own link, so the check doesn't depend on
    // where the link is drawn.
    last.delegate()->attributedLabelDidSelectLinkWithURL(&last, last.links().front().URL);
    harness.world().loop().pump();
    auto* browser = dynamic_cast<WebBrowserViewController*>(harness.app().nav()->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->URL(), "https://quelto.example/privacy");
    // In the app's colours, as a link of a post opens: a white title on the green bar.
    EXPECT_EQ(browser->barTintColor(), QVColors::kAppGreen);
    // The two colours are set on the browser itself, so they are read from it and not from the
    // navigation bar.
    EXPECT_EQ(browser->tintColor(), UIColor::whiteColor());
}

TEST_F(WebPagesTest, ThePrivacyPageGivesTheNavigationBarBackOnlyWhenItWasShown) {
    // The body holds usable HTML next to the code 500, so the code has to decide, not the presence
    // of "data".
    harness.server().route("GET", "/setting/policy/", FakeResponse::json(R"({"meta": {"code": 500}, "data": "<p>x</p>"})"));
    launchSignedIn();
    // Opened from a screen that shows the bar (the sign-up screens), then from one that hides it.
    push<UIViewController>();
    // The page hides the bar in both rounds. Starting once from a shown bar and once from a hidden
    // one tells a page that restores the earlier state from one that just shows the bar on
    // leaving.
    for (const bool hiddenBefore : {false, true}) {
        harness.app().nav()->setNavigationBarHidden(hiddenBefore, false);
        const auto page = push<PrivacyViewController>();
        EXPECT_TRUE(harness.app().nav()->isNavigationBarHidden());
        // Goes back to the plain screen pushed above, which the second round then uses again with
        // the other bar state.
        page->settingNavigationBar()->retrunLastView();
        harness.world().loop().pump();
        EXPECT_EQ(harness.app().nav()->isNavigationBarHidden(), hiddenBefore);
        // A refused answer leaves the page empty.
        EXPECT_FALSE(page->webView()->loadedHTML().has_value());
    }
}

TEST_F(WebPagesTest, TheFAQListsTheQuestionsAndAnAnswerThatHoldsMarkupShowsAsText) {
    // The second answer mixes inline markup with a script, so that both stripping the tags and
    // dropping the script's content are tested.
    harness.server().route(
        "GET", "/setting/issue/",
        FakeResponse::json(R"({"meta": {"code": 200}, "data": [
            {"id": 1, "question": "如何修改密码？", "answer": "在设置里选择修改密码。"},
            {"id": 2, "question": "如何创建活动？", "answer": "<p>点击首页的<b>发布</b>按钮。</p><script>x()</script>"}]})"));
    launchSignedIn();
    const auto list = push<FAQViewController>();
    // Waits for the rows and not just for the request, because the tap below needs the second row
    // to exist.
    ASSERT_TRUE(harness.runUntil([&] { return list->tableView()->numberOfRowsInSection(0) == 2; }));
    // Section 0, row 1: rows count from zero, so this is the second question, the one with markup.
    list->tableView()->tapRowAtIndexPath(NSIndexPath{0, 1});
    harness.world().loop().pump();
    auto* item = dynamic_cast<FAQItemViewController*>(harness.app().nav()->topViewController());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->questionLabel()->text(), "如何创建活动？");
    // The bold word joins its neighbours without a break, and neither the closing paragraph nor
    // the script adds anything at the end.
    EXPECT_EQ(item->answerTextView()->text(), "点击首页的发布按钮。");
}

TEST_F(WebPagesTest, AnAnswerWithoutDataOrAnEntryWithoutIdLeavesTheListEmpty) {
    launchSignedIn();
    // The first answer has no "data" at all; the second has an entry that can't be used because
    // its "id" is absent. Both carry code 200, so success alone must not fill the list.
    for (const char* answer : {R"({"meta": {"code": 200}})", R"({"meta": {"code": 200}, "data": [{"question": "q"}]})"}) {
        SCOPED_TRACE(answer);
        harness.server().route("GET", "/setting/issue/", FakeResponse::json(answer));
        // The fake server keeps the requests of earlier rounds, so each round counts from what was
        // there before: one in all after the first round, two after the second.
        const std::size_t asked = requestsTo("/setting/issue/").size();
        const auto list = push<FAQViewController>();
        ASSERT_TRUE(harness.runUntil([&] { return requestsTo("/setting/issue/").size() == asked + 1; }));
        // An empty list looks the same before and after the answer. Waiting until the progress
        // view is gone makes the row count below speak of the handled answer.
        ASSERT_TRUE(harness.runUntil([&] { return list->progressView() == nullptr || list->progressView()->isHidden(); }));
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0u);
        harness.app().nav()->popViewControllerAnimated(false);
        harness.world().loop().pump();
    }
}

TEST_F(WebPagesTest, FeedbackKeepsItsLimitAndSendsTheTextAsTyped) {
    harness.server().route("POST", "/setting/feedback/", FakeResponse::json(R"({"meta": {"code": 201}, "data": {"id": 3}})"));
    launchSignedIn();
    const auto form = push<IdeaFeedbackViewController>();
    UITextView& text = *form->feedbackTextView();
    // Nothing has been typed yet, so there is nothing to send and the button is off.
    EXPECT_FALSE(form->rightitem()->isEnabled());
    EXPECT_EQ(form->countRemindLabel()->text(), "0/1000");

    // One insertion: whether the text view takes it, and the length the counter shows afterwards.
    struct Edit {
        const char* name;
        std::string typed;
        bool accepted;
        std::size_t length;
    };
    const std::string nineHundredNinetyNine(999, 'a');
    // The edits add up in one text view, so their order matters. The blank text is two spaces, a
    // line break and a space, 4 in all; 996 letters more make exactly 1000; one more letter is
    // then refused and the counter stays at 1000.
    for (const Edit& edit : {Edit{"blank", "  \n ", true, 4}, Edit{"to the limit", nineHundredNinetyNine.substr(0, 996), true, 1000},
                             Edit{"past the limit", "b", false, 1000}}) {
        SCOPED_TRACE(edit.name);
        // insertText goes through the limit check as typing does and returns whether the text was
        // taken. setText, used further down, puts text in without that check.
        EXPECT_EQ(text.insertText(edit.typed), edit.accepted);
        EXPECT_EQ(form->countRemindLabel()->text(), std::to_string(edit.length) + "/1000");
    }
    text.setText("");
    // A paste that would pass the limit is refused whole; an emoji is two units.
    EXPECT_FALSE(text.insertText(std::string(999, 'c') + "😀"));
    // 998 letters and the two units of the emoji make exactly 1000, which is allowed. With 999
    // letters, as above, it would be 1001.
    EXPECT_TRUE(text.insertText(std::string(998, 'c') + "😀"));
    // Text past the limit that came in another way (a composition ending) is cut to it, never
    // inside a character.
    text.setText(std::string(999, 'd') + "😀");
    // The text is 1001 units long. A cut at 1000 would fall between the two units of the emoji, so
    // the whole emoji goes and 999 letters stay. The change is reported by hand because the text
    // was set, not typed.
    form->textViewDidChange(&text);
    EXPECT_EQ(text.text(), std::string(999, 'd'));
    EXPECT_EQ(form->countRemindLabel()->text(), "999/1000");

    // Blank text is refused with a shake; the text goes as typed.
    text.setText("   \n");
    form->textViewDidChange(&text);
    // Blank text still switches the button on; the refusal comes only when it is pressed.
    EXPECT_TRUE(form->rightitem()->isEnabled());
    tap(form->rightitem());
    EXPECT_EQ(toast(), "SETTING_FEEDBACK_EMPTY_REMIND");
    EXPECT_TRUE(requestsTo("/setting/feedback/").empty());
    // Clears the refusal so that the next toast read is the one for the sent text.
    dismissToast();
    text.setText("  好用 ");
    form->textViewDidChange(&text);
    tap(form->rightitem());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "SETTING_IDEA_FEEDBACK_SUCCEED"; }));
    // The spaces around the text must arrive too: blankness is tested on the text, but nothing is
    // trimmed from what is sent.
    EXPECT_EQ(bodiesSentTo("POST", "/setting/feedback/").back(), (nlohmann::json{{"content", "  好用 "}}));
}

// Blank is what the platform reads as white space, not only ASCII's: such a text is refused with
// the toast and sends nothing; a text between such spaces goes as typed.
TEST_F(WebPagesTest, FeedbackOfWhiteSpaceAloneIsRefusedWhateverTheSpace) {
    harness.server().route("POST", "/setting/feedback/", FakeResponse::json(R"({"meta": {"code": 201}, "data": {"id": 3}})"));
    launchSignedIn();
    // Each case gives the text and whether it may be sent. The last one holds the same kinds of
    // spaces around two real characters, so it shows that those spaces alone cause the refusal.
    const struct {
        const char* name;
        const char* typed;
        bool sent;
    } cases[] = {
        {"two ideographic spaces", "\u3000\u3000", false},
        {"a no-break space", "\u00A0", false},
        {"tabs and new lines", "\t\n\t\r\n", false},
        {"spaces of every width and a line separator", "\u2003\u2009\u202F\u2028\u0085", false},
        {"a text between such spaces", "\u3000 好用\u00A0\t\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = push<IdeaFeedbackViewController>();
        // Requests pile up over the rounds, so a refusal is proved by an unchanged count and not
        // by an empty list.
        const std::size_t sentBefore = requestsTo("/setting/feedback/").size();
        form->feedbackTextView()->setText(c.typed);
        form->textViewDidChange(form->feedbackTextView());
        tap(form->rightitem());
        const char* told = c.sent ? "SETTING_IDEA_FEEDBACK_SUCCEED" : "SETTING_FEEDBACK_EMPTY_REMIND";
        // The toast is waited for first, since only then has the press been dealt with and the
        // request count means something.
        ASSERT_TRUE(harness.runUntil([&] { return toast() == told; })) << toast();
        if (c.sent) {
            EXPECT_EQ(bodiesSentTo("POST", "/setting/feedback/").back(), (nlohmann::json{{"content", c.typed}}));
        } else {
            EXPECT_EQ(requestsTo("/setting/feedback/").size(), sentBefore);
            // A refused form is taken off here, so that the next round pushes its form on the same
            // stack as this one did.
            form->navigationController()->popViewControllerAnimated(false);
        }
        // The refused cases follow one another with the same toast text. One left on show would
        // satisfy the next round's wait at once.
        dismissToast();
        harness.world().loop().pump();
    }
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

TEST_F(WebPagesTest, TheSignUpAgreementLinkOpensThePrivacyPageAndGivesTheBarBack) {
    // The link is a part of the real agreement text.
    LocalizedStringTable::current().setShowsKeys(false);
    launchSignedIn();
    // The bar is shown before the sign-up screen is pushed, so the last check can tell that the
    // privacy page gave it back.
    harness.app().nav()->setNavigationBarHidden(false, false);
    const auto signUp = push<RegisterVerifyViewController>();
    AttributedLabel* agreement = signUp->protocolLable();
    ASSERT_NE(agreement, nullptr);
    ASSERT_EQ(agreement->links().size(), 1u);
    ASSERT_NE(agreement->delegate(), nullptr);
    // The agreement's own delegate gets its only link, which is the path a tap on the link takes
    // from the label onwards.
    agreement->delegate()->attributedLabelDidSelectLinkWithURL(agreement, agreement->links().front().URL);
    harness.world().loop().pump();
    auto* page = dynamic_cast<PrivacyViewController*>(harness.app().nav()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(harness.app().nav()->isNavigationBarHidden());
    page->settingNavigationBar()->retrunLastView();
    harness.world().loop().pump();
    // The way back has to end on the same sign-up screen object, so that whatever was entered
    // there is kept.
    EXPECT_EQ(harness.app().nav()->topViewController(), signUp.get());
    EXPECT_FALSE(harness.app().nav()->isNavigationBarHidden());
}

// The policy is asked for without a token: its refusal with 401 says nothing of the sign-in,
// which stays.
TEST_F(WebPagesTest, APolicyRefusedWith401LeavesTheUserSignedIn) {
    // The refusal is given twice, as the HTTP status and as the code in the body, so neither way
    // of reading it may sign the user out.
    harness.server().route("GET", "/setting/policy/", FakeResponse::json(R"({"meta": {"code": 401}})", 401));
    launchSignedIn();
    const auto about = push<AboutUsViewController>();
    // The version check's waiting view covers the page until it answers.
    ASSERT_TRUE(harness.runUntil([&] { return !about->progressView(); }));
    // The row is found by its text, looked up in the same string table as the screen's, so it
    // matches whether the table shows keys or words.
    harness.command("tap " + NSLocalizedString("SETTING_PRIVACY"));
    auto* page = dynamic_cast<PrivacyViewController*>(harness.app().nav()->topViewController());
    ASSERT_NE(page, nullptr) << harness.screenOutline();
    // The request alone proves only that the page asked. With the progress view gone as well, the
    // refusal has been handled.
    ASSERT_TRUE(harness.runUntil([&] { return requestsTo("/setting/policy/").size() == 1 && !page->progressView(); }));
    // Lets anything the refusal may have queued, such as an alert or a change of screen, run
    // before the checks that nothing happened.
    harness.world().loop().pump();
    EXPECT_TRUE(GlobalData::sharedInstance().logined.get());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(harness.app().nav()->topViewController(), page);
}

}  // namespace
}  // namespace quelto
