// The sample service's settings through the client's own models and requests: the no-disturb
// window read back as it was saved, the FAQ, the feedback's limit and the privacy policy; and
// the web page a post links to, opened in the in-app browser.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/SampleServiceFixture.h"
#include "core/GlobalData.h"
#include "core/QVTextResponse.h"
#include "foundation/TimeZone.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "services/WebPageFetcher.h"
#include "settings/QVFeedback.h"
#include "settings/QVNormalQuestion.h"
#include "settings/QVSetting.h"
#include "ui/HTMLAttributedText.h"
#include "ui/NSTextAttachment.h"
#include "ui/WebBrowserViewController.h"
#include "ui/WebPageView.h"

namespace quelto {
namespace {

// The machine's time zone, for the C library and for ICU alike; back to the tests' UTC at the end.
struct DeviceTimeZone {
    static void use(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        TimeZone::setDeviceTimeZone(zone);
    }
    ~DeviceTimeZone() { use("UTC"); }
};

class SampleSettingsTest : public testing::SampleServiceTest {
protected:
    SampleSettingsTest() { signInAsSampleUser(); }
};

TEST_F(SampleSettingsTest, ASavedWindowReadsBackInTheServicesForm) {
    const auto before = get<QVSettingResponse>("/setting/");
    ASSERT_TRUE(before && before->data);
    EXPECT_EQ(before->data->no_alert_start, "T23:00:00") << "the tests' zone is UTC";
    EXPECT_EQ(before->data->disturb_mode, false);

    const auto saved = call<QVSettingResponse>({.method = HTTPMethod::PUT,
                                                .url = NetWorkCore::urlWithPath("/setting/"),
                                                .parameters = {{"disturb_mode", true}, {"no_alert_start", "23:30"},
                                                               {"no_alert_end", "0:5"}}});
    ASSERT_TRUE(saved.success);
    const auto after = get<QVSettingResponse>("/setting/");
    EXPECT_EQ(after->data->disturb_mode, true);
    EXPECT_EQ(after->data->no_alert_start, "T23:30:00");
    EXPECT_EQ(after->data->no_alert_end, "T00:05:00");

    const auto refused = call<QVSettingResponse>({.method = HTTPMethod::PUT,
                                                  .url = NetWorkCore::urlWithPath("/setting/"),
                                                  .parameters = {{"no_alert_start", "25:00"}}});
    EXPECT_FALSE(refused.success);
}

// The sample's quiet hours read 23:00 to 8:00 in the app wherever it runs: the service beside
// it answers them in UTC as the machine's zone reads them.
TEST_F(SampleSettingsTest, TheSamplesQuietHoursReadElevenToEightWhereTheAppRuns) {
    const DeviceTimeZone restoresUTC;
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York", "Asia/Kolkata", "Australia/Sydney"}) {
        SCOPED_TRACE(zone);
        DeviceTimeZone::use(zone);
        const SampleService there(QUELTO_SAMPLE_DATA, certificate);
        AppSettings::sharedInstance().apiBaseURL = there.baseURL();
        // Nobody signed in there yet: the data set's token signs the sample user in.
        signIn("Bearer", testing::kSampleToken);
        std::optional<bool> read;
        QVContactsManager::sharedInstance().requestSettingFromServer([&](bool success) { read = success; });
        ASSERT_TRUE(world.runUntil([&] { return read.has_value(); }));
        EXPECT_TRUE(*read);
        EXPECT_EQ(GlobalData::sharedInstance().user()->noDisturbDateStr, "23:00-8:00");
    }
}

TEST_F(SampleSettingsTest, TheQuestionsFeedbackAndPolicyAnswerAsTheScreensReadThem) {
    const auto questions = get<QVNormalQuestionList>("/setting/issue/");
    ASSERT_TRUE(questions);
    EXPECT_GE(questions->data.size(), 3u);

    struct Feedback {
        std::string content;
        bool taken;
    };
    for (const Feedback& feedback : {Feedback{" 很好用 ", true}, Feedback{"", false}, Feedback{std::string(1001, 'x'), false}}) {
        const auto sent = call<QVFeedbackResponse>({.method = HTTPMethod::POST,
                                                    .url = NetWorkCore::urlWithPath("/setting/feedback/"),
                                                    .parameters = {{"content", feedback.content}}});
        EXPECT_EQ(sent.success, feedback.taken) << feedback.content.size();
    }

    // The policy needs no sign-in.
    NetWorkCore::sharedInstance().setTokenProvider([] { return std::optional<NetWorkCore::Token>(); });
    const auto policy = call<QVTextResponse>(
        {.url = NetWorkCore::urlWithPath("/setting/policy/"), .preset = NetWorkPreset::JSON});
    ASSERT_TRUE(policy.success && policy.response->data);
    const auto page = HTMLAttributedText::documentFromHTML(*policy.response->data);
    EXPECT_EQ(page.blocks.front().text.string(), "Quelto 隐私政策");
    EXPECT_TRUE(page.blocks.front().heading);
    EXPECT_EQ(page.plainText().find("window.track"), std::string::npos);
}

// The browser trusts the service's certificate authority as the app does, and shows the page
// with its title, its text (never its script) and its picture.
TEST_F(SampleSettingsTest, APostLinksToAPageOfTheServiceThatTheBrowserShows) {
    const auto post = get<QVPublishAtomResponse>("/publish/8104/");
    ASSERT_TRUE(post && post->data && post->data->text_content);
    const std::string address = service.baseURL() + "/pages/winter-hiking.html";
    EXPECT_NE(post->data->text_content->find("详见 " + address), std::string::npos) << *post->data->text_content;

    WebPageFetcher::sharedInstance().setExtraCAFile(certificate.certificateFile());
    WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
    const auto browser = std::make_shared<WebBrowserViewController>();
    browser->loadURL(address);
    ASSERT_TRUE(world.runUntil([&] { return browser->state() != WebBrowserViewController::State::Loading; }));
    ASSERT_EQ(browser->state(), WebBrowserViewController::State::Loaded) << browser->messageKey();
    EXPECT_EQ(browser->title(), "冬季徒步指南");
    const HTMLAttributedText::Document& page = browser->pageView()->document();
    EXPECT_TRUE(page.blocks.front().heading);
    EXPECT_NE(page.plainText().find("下午四点前"), std::string::npos) << page.plainText();
    EXPECT_EQ(page.plainText().find("脚本"), std::string::npos) << page.plainText();
    ASSERT_EQ(page.pictures.size(), 1u);
    EXPECT_EQ(page.pictures[0].url, service.baseURL() + "/media/scene-205-640x360.jpg");
    EXPECT_TRUE(world.runUntil([&] { return page.pictures[0].attachment->image != nullptr; }));

    browser->loadURL(service.baseURL() + "/pages/no-such-page.html");
    ASSERT_TRUE(world.runUntil([&] { return browser->state() != WebBrowserViewController::State::Loading; }));
    EXPECT_EQ(browser->messageKey(), "WEB_BROWSER_BAD_STATUS");
}

}  // namespace
}  // namespace quelto
