/*
 * Checks which event name and attributes AnalyticsManager hands to UsageAnalytics for clicks,
 * sign-up steps and published posts, and which settings it starts the service with. The event
 * tests call the manager and then compare the newest record with an expected one, so each check
 * must directly follow its call. Posts are built from JSON through the mapper, so a field left out
 * of the JSON tests the manager's fallback. Both the manager and the service are shared instances.
 */
#include <gtest/gtest.h>

#include "core/AnalyticsManager.h"
#include "core/AppSettings.h"
#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "services/UsageAnalytics.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using Attributes = std::map<std::string, std::string>;

class AnalyticsManagerTest : public testing::WorldTest {
protected:
    AnalyticsManager& analytics = AnalyticsManager::sharedInstance();

    // Takes the newest record, so an event must have been sent before it is called; there is no
    // last element in an empty list.
    UsageAnalytics::Record last() { return UsageAnalytics::sharedInstance().records().back(); }

    // Builds the expected record. Without attributes the map is empty, so comparing with it also
    // proves that the manager added none.
    static UsageAnalytics::Record event(std::string name, Attributes attributes = {}) {
        return {UsageAnalytics::Record::Kind::Event, std::move(name), std::move(attributes)};
    }

    // Callers dereference the result at once, so the JSON must map to a post. EXPECT is used
    // because ASSERT can't stand in a function that returns a value.
    static std::shared_ptr<QVPublishAtom> post(const std::string& json) {
        auto atom = fromJsonText<QVPublishAtom>(json);
        EXPECT_NE(atom, nullptr) << json;
        return atom;
    }
};

TEST_F(AnalyticsManagerTest, PageClicksSendTheirLabelOrUnknown) {
    analytics.homePageClickEvent(8);
    EXPECT_EQ(last(), event("home_page_click", {{"key", "扫描二维码"}}));
    // 8 has a label and 9 has none. A number without a label still sends the event, with "unknown"
    // as its key.
    analytics.homePageClickEvent(9);
    EXPECT_EQ(last(), event("home_page_click", {{"key", "unknown"}}));
    analytics.msgPageClickEvent(3);
    EXPECT_EQ(last(), event("msg_page_click", {{"key", "发起聊天"}}));
    analytics.findPageClickEvent(1);
    EXPECT_EQ(last(), event("find_item_click", {{"key", "投票"}}));
    analytics.selfPageClickEvent(8);
    EXPECT_EQ(last(), event("self_home_page_click", {{"key", "我的粉丝"}}));
}

// The number picks the step's event name, and these events carry no attributes.
TEST_F(AnalyticsManagerTest, SignUpStepsSendTheirEvents) {
    analytics.phoneRegisterEvent(2);
    EXPECT_EQ(last(), event("phone_register"));
    analytics.qqRegisterEvent(0);
    EXPECT_EQ(last(), event("qq_register_auth"));
    analytics.wechatRegisterEvent(3);
    EXPECT_EQ(last(), event("wechat_register"));
}

TEST_F(AnalyticsManagerTest, ABlogsTypeIsItsContentMix) {
    struct Case {
        const char* json;
        std::optional<std::string> type;
    };
    // The labels come in the order text, audio, image, joined by "|". File type "2" counts as
    // audio and "0" as image; three images give the label once. Empty text counts as no text, so
    // the last post has no content and its event goes without a type.
    const Case cases[] = {
        {R"({"id": 1, "text_content": "hi"})", "文本"},
        {R"({"id": 1, "media_files": [{"type": "2"}]})", "音频"},
        {R"({"id": 1, "text_content": "hi", "media_files": [{"type": "0"}, {"type": "0"}, {"type": "0"}]})",
         "文本|图片"},
        {R"({"id": 1, "text_content": "hi", "media_files": [{"type": "2"}, {"type": "0"}]})", "文本|音频|图片"},
        {R"({"id": 1, "text_content": ""})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        analytics.postBlogEvent(*post(c.json));
        EXPECT_EQ(last(), c.type ? event("create_blog", {{"type", *c.type}}) : event("create_blog"));
    }
}

TEST_F(AnalyticsManagerTest, ActivityAndVoteAttributes) {
    // Only the id and the type are given, so every attribute falls back to its negative label: no
    // picture description, no recommending, no sharing, no approval needed.
    analytics.postActivityEvent(*post(R"({"id": 1, "type": 4})"));
    EXPECT_EQ(last(), event("create_activity", {{"image_desc", "无图片描述"},
                                                {"allow_recommand", "禁止推荐给好友"},
                                                {"allow_share", "禁止邀请和分享"},
                                                {"need_apply", "加入活动无需审核"}}));
    analytics.postVoteEvent(*post(R"({"id": 1, "type": 3, "vote_type": 1})"));
    EXPECT_EQ(last(), event("create_vote", {{"type", "图片投票"}}));
    // Without "vote_type" the vote counts as a text vote; the value 1 above makes it a picture
    // vote.
    analytics.postVoteEvent(*post(R"({"id": 1, "type": 3})"));
    EXPECT_EQ(last(), event("create_vote", {{"type", "文本投票"}}));
}

TEST_F(AnalyticsManagerTest, StartUsesTheSettingsKeyPolicyAndChannel) {
    analytics.start();
    const auto settings = UsageAnalytics::sharedInstance().settings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->appKey, AppSettings::sharedInstance().serviceKeys.shareAppKey);
    EXPECT_EQ(settings->reportPolicy, 1);
    EXPECT_EQ(settings->channelId, "iOS");
    EXPECT_TRUE(UsageAnalytics::sharedInstance().crashReportEnabled());
}

}  // namespace
}  // namespace quelto
