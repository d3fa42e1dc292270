/*
 * Turns what the user does into named events for the usage-analytics service. Page taps and
 * sign-up steps arrive as numbers and are looked up by position in fixed tables, a tap becoming
 * the "key" attribute of its page's event and a step becoming the event's own name. Posts are read
 * for a few traits, which go along as attributes. The methods keep no state of their own and end
 * in one send helper; start() configures the service with the key from the app settings.
 */
#include "core/AnalyticsManager.h"

#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "services/UsageAnalytics.h"

namespace quelto {

namespace {

constexpr int kReportPolicy = 1;
constexpr const char* kChannel = "iOS";

// A label's position is the item number callers pass, so inserting or reordering entries changes
// what existing numbers report. The same holds for the other page tables and for the step tables.
constexpr const char* kHomePageLabels[] = {"热门推荐", "即将开始", "即将开始_更多", "活动秀", "好友参加",
                                           "好友参加_更多", "猜你喜欢", "猜你喜欢_更多", "扫描二维码"};
constexpr const char* kMsgPageLabels[] = {"赞", "评论", "活动提醒", "发起聊天"};
constexpr const char* kFindPageLabels[] = {"活动", "投票", "秀"};
constexpr const char* kSelfPageLabels[] = {"我的好友", "我的圈子", "我的关注", "我的秀", "我的活动",
                                           "我的投票", "我的草稿", "我的二维码", "我的粉丝"};

constexpr const char* kPhoneSteps[] = {"phone_register_get_verify_code", "phone_register_check_verify_code",
                                       "phone_register"};
constexpr const char* kQQSteps[] = {"qq_register_auth", "qq_register_get_verify_code",
                                    "qq_register_check_verify_code", "qq_register"};
constexpr const char* kWechatSteps[] = {"wechat_register_auth", "wechat_register_get_verify_code",
                                        "wechat_register_check_verify_code", "wechat_register"};

void send(std::string event, std::map<std::string, std::string> attributes = {}) {
    UsageAnalytics::sharedInstance().event(std::move(event), std::move(attributes));
}

// A number past the table is still reported, as "unknown": on the message page, with four labels,
// item 3 gives the last label and item 4 gives "unknown".
void pageClick(const char* event, std::span<const char* const> labels, std::uint64_t item) {
    send(event, {{"key", item < labels.size() ? labels[item] : "unknown"}});
}

// A step outside the path's table sends nothing.
void registerStep(std::span<const char* const> steps, std::uint64_t step) {
    // The phone path has three entries, so steps 0 to 2 send and step 3 is dropped, unlike a page
    // tap, because here the entry is the event's name and there is nothing to send without it.
    if (step < steps.size()) {
        send(steps[step]);
    }
}

// An unset flag counts as no, so a post that leaves a choice open is reported like one that
// refuses it.
const char* choice(const std::optional<bool>& flag, const char* yes, const char* no) {
    return flag.value_or(false) ? yes : no;
}

}  // namespace

AnalyticsManager& AnalyticsManager::sharedInstance() { return AppContext::current().shared<AnalyticsManager>(); }

void AnalyticsManager::start() {
    UsageAnalytics& service = UsageAnalytics::sharedInstance();
    service.startWithAppkey(AppSettings::sharedInstance().serviceKeys.shareAppKey, kReportPolicy, kChannel);
    service.setCrashReportEnabled(true);
    service.setAppVersion(Bundle::shortVersionString());
}

void AnalyticsManager::homePageClickEvent(std::uint64_t item) { pageClick("home_page_click", kHomePageLabels, item); }

void AnalyticsManager::msgPageClickEvent(std::uint64_t item) { pageClick("msg_page_click", kMsgPageLabels, item); }

void AnalyticsManager::findPageClickEvent(std::uint64_t item) { pageClick("find_item_click", kFindPageLabels, item); }

void AnalyticsManager::selfPageClickEvent(std::uint64_t item) {
    pageClick("self_home_page_click", kSelfPageLabels, item);
}

void AnalyticsManager::phoneRegisterEvent(std::uint64_t step) { registerStep(kPhoneSteps, step); }

void AnalyticsManager::qqRegisterEvent(std::uint64_t step) { registerStep(kQQSteps, step); }

void AnalyticsManager::wechatRegisterEvent(std::uint64_t step) { registerStep(kWechatSteps, step); }

void AnalyticsManager::postActivityEvent(const QVPublishAtom& atom) {
    // A missing list and an empty one both count as having no picture.
    const bool hasMedia = atom.media_files && !atom.media_files->empty();
    send("create_activity",
         {{"image_desc", hasMedia ? "图片描述" : "无图片描述"},
          {"allow_recommand", choice(atom.recommend_friend, "允许推荐给好友", "禁止推荐给好友")},
          {"allow_share", choice(atom.allow_invite, "允许邀请和分享", "禁止邀请和分享")},
          {"need_apply", choice(atom.check_applicant, "加入活动需要审核", "加入活动无需审核")}});
}

void AnalyticsManager::postBlogEvent(const QVPublishAtom& atom) {
    std::vector<std::string> parts;
    if (atom.text_content && !atom.text_content->empty()) {
        parts.emplace_back("文本");
    }
    if (atom.getSingleAudioAtom()) {
        parts.emplace_back("音频");
    }
    if (!atom.getMultiImagesAtom().empty()) {
        parts.emplace_back("图片");
    }
    // A post with none of the three parts is still counted, but without the "type" attribute.
    if (parts.empty()) {
        send("create_blog");
        return;
    }
    // Joins the parts with "|" in the fixed order text, audio, pictures, so the same mix gives the
    // same value: text with pictures is sent as "文本|图片".
    std::string mix = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        mix += "|" + parts[i];
    }
    send("create_blog", {{"type", mix}});
}

void AnalyticsManager::postVoteEvent(const QVPublishAtom& atom) {
    // Type 1 is reported as a picture vote and whatever else the post holds as a text vote.
    send("create_vote", {{"type", atom.vote_type == 1 ? "图片投票" : "文本投票"}});
}

}  // namespace quelto
