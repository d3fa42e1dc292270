// The share sheet: its grid by the apps installed, the share link fetched before it shows, the
// texts and the picture handed to each target, the text-message composer, and the sheet's
// closing.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVFileCache.h"
#include "feed/SharePublishView.h"
#include "feed/ShareTexts.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "groups/QVGroup.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/ImageCache.h"
#include "services/Reachability.h"
#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "services/WebImageManager.h"
#include "support/RestTest.h"
#include "support/Screenshots.h"
#include "support/TestPictures.h"
#include "ui/MFMessageComposeViewController.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIViewAnimator.h"
#include "ui/UIWindow.h"

namespace quelto {
// A namespace of its own: the folder's tests are compiled together.
namespace share_sheet_tests {

using testing::FakeResponse;
using Target = SharePublishView::Target;

constexpr double kScreenWidth = 375;
constexpr double kScreenHeight = 667;
// A tile is a square with a quarter of the screen's width for its side, 375 / 4 = 93.75.
constexpr double kSide = kScreenWidth / 4;
constexpr std::int64_t kMe = 10001;
// The value is 2^32 + 7, so an id squeezed through 32 bits would come out as 7 and the request's
// path would no longer match the route.
constexpr std::int64_t kPostID = 4'294'967'303;  // past 32 bits
// Above 2147483647, the largest signed 32-bit value, so a signed 32-bit id could not hold it.
constexpr std::int64_t kGroupID = 3'000'000'001;
constexpr const char* kLink = "https://www.quelto.com/s/7f3a";
constexpr const char* kPicture = "https://images.quelto.com/posts/7f3a.jpg";

// `emplace` adds a key only when it is absent, so a caller may give its own id or author. Going
// through `fromJson` fills the post by the same mapping that reads JSON elsewhere, and a JSON that
// cannot be read is reported with its text.
std::shared_ptr<QVPublishAtom> postFrom(nlohmann::json json) {
    json.emplace("id", kPostID);
    json.emplace("author", nlohmann::json{{"id", 10002}, {"nickname", "陈杰"}});
    auto post = fromJson<QVPublishAtom>(json);
    EXPECT_TRUE(post) << json.dump();
    return post;
}

// The picture is a single entry in `media_files` whose url is `kPicture`, the key under which the
// tests put a picture into the cache.
std::shared_ptr<QVPublishAtom> blog(const std::string& text, bool picture = false) {
    nlohmann::json json{{"type", QVPublishAtom::kTypeBlog}, {"text_content", text}};
    if (picture) {
        json["media_files"] = {{{"id", 1}, {"type", "0"}, {"url", kPicture}}};
    }
    return postFrom(json);
}

// An absent alias or description leaves its key out of the JSON, while an empty string is written
// as such. The tests of the texts need both forms. The membership is that of `kMe`, the user the
// fixture signs in.
std::shared_ptr<QVGroup> group(const std::optional<std::string>& alias, const std::optional<std::string>& description) {
    nlohmann::json json{{"id", kGroupID}, {"group_name", "周末徒步队"}, {"icon_url", "https://images.quelto.com/g.jpg"}};
    if (description) {
        json["description"] = *description;
    }
    nlohmann::json member{{"id", 9001}, {"group", kGroupID}, {"member", {{"id", kMe}, {"nickname", "林小雨"}}}};
    if (alias) {
        member["alias"] = *alias;
    }
    json["member_info"] = member;
    auto made = fromJson<QVGroup>(json);
    EXPECT_TRUE(made) << json.dump();
    return made;
}

// The shape of a successful answer: code 200 in `meta` and the link as `share_url` in `data`. The
// failing cases of the link test each break one part of it.
std::string shareAnswer(const std::string& link) {
    return nlohmann::json{{"meta", {{"code", 200}}}, {"data", {{"id", 77}, {"share_url", link}}}}.dump();
}

// A run of `count` Chinese characters.
std::string chinese(std::size_t count) {
    // The character takes three bytes of the string but one UTF-16 unit, so `chinese(200)` is 600
    // bytes long and exactly 200 units, the length at which texts are cut.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "好";
    }
    return text;
}

class SharePublishViewTest : public testing::RestTest {
protected:
    // Each test starts with a signed-in user, both apps installed and the host on show. A test
    // that wants other apps calls `installApps` again before it makes its sheet.
    SharePublishViewTest() {
        auto me = std::make_shared<QVUser>();
        me->id = kMe;
        me->nickname = "林小雨";
        GlobalData::sharedInstance().setUser(me);
        installApps({"weixin", "mqq"});
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }

    // The set given replaces the earlier one, so an empty set stands for a device with neither
    // app.
    static void installApps(std::set<std::string> schemes) {
        UIApplication::sharedApplication().setInstalledAppSchemes(std::move(schemes));
    }

    std::shared_ptr<SharePublishView> makeSheet(bool appShare = false) {
        return std::make_shared<SharePublishView>(host->view()->bounds(), appShare);
    }

    // What every host does: asks for the link and adds the sheet to its view only when it came.
    // Gives the completion's report once it ran.
    std::optional<bool> open(const std::shared_ptr<SharePublishView>& sheet,
                             void (SharePublishView::*linkOperation)(SharePublishView::Completion)) {
        // Stays empty if the operation never reports, which lets a caller tell silence from a
        // reported failure. The sheet must already know its post, group or app and its host, since
        // the member pointer only chooses which link is asked for.
        std::optional<bool> reported;
        (sheet.get()->*linkOperation)([&reported, sheet, view = host->view()](bool success) {
            reported = success;
            if (success) {
                view->addSubview(sheet);
            }
        });
        // The wait ends on the report itself, so it serves links fetched from the server and links
        // made without a request alike. The pump after it runs what the report left queued.
        world.runUntil([&] { return reported.has_value(); });
        world.loop().pump();
        return reported;
    }

    // A post sheet on show with the link kLink.
    std::shared_ptr<SharePublishView> showPost(const std::shared_ptr<QVPublishAtom>& post) {
        // The route is set on each call, so a test can show one post several times, as the loops
        // over targets do after each target has closed its sheet.
        server.route("GET", "/publish/" + std::to_string(post->id) + "/shareurl/", FakeResponse::json(shareAnswer(kLink)));
        auto sheet = makeSheet();
        sheet->share(post, host);
        // Comparing the optional with `true` fails both for a reported failure and for no report
        // at all.
        EXPECT_EQ(open(sheet, &SharePublishView::createShareLinkURL), true);
        return sheet;
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        // Toasts are looked up in the host's view, so those of an earlier case would be counted
        // again unless they are taken out first.
        for (const auto* toast : host->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    static CGRect tileFrame(const SharePublishView& sheet, Target target) {
        const UIButton* button = sheet.targetButton(target);
        // A button lies inside its tile, so the tile's frame is that of its superview. A missing
        // button gives the zero rectangle, and the comparison then fails instead of the test
        // crashing.
        return button && button->superview() ? button->superview()->frame() : CGRectZero;
    }

    // Puts a picture of 40 by 30 pixels into the image downloader's disk cache under `key`.
    static void cachePicture(const std::string& key) {
        // The picture's 40 by 30 pixels are its mark: the tests recognise it by that size and the
        // logo by its name.
        const std::vector<std::uint8_t> data = testing::jpegWithOrientation(testing::redBlueBitmap(40, 30), 1);
        WebImageManager& images = WebImageManager::sharedInstance();
        images.saveImageToCache(UIImage::imageWithData(data), data, key);
        // Saving may leave a copy in memory as well. Clearing it makes the disk the one place the
        // sheet can find the picture.
        images.imageCache().clearMemory();
    }

    static bool isLogo(const std::shared_ptr<UIImage>& image) { return image && image->name() == "logo_quelto_square"; }

    // Window and host are built before the constructor's body runs, which puts one into the other.
    // A test may replace or reset them freely, as each test gets a fixture of its own.
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, kScreenWidth, kScreenHeight));
    std::shared_ptr<QVViewController> host = std::make_shared<QVViewController>();
};

// The grid lists the in-app target unless the app is shared, the WeChat and QQ pairs when their
// apps are installed and the text message always, four to a row; the panel and the cancel button
// follow the rows.
TEST_F(SharePublishViewTest, TheGridListsTheTargetsTheDeviceCanOpen) {
    struct Case {
        const char* name;
        bool appShare;
        std::set<std::string> apps;
        std::vector<Target> targets;
    };
    const Case cases[] = {
        {"app, no apps", true, {}, {Target::SMS}},
        {"post, both apps", false, {"weixin", "mqq"},
         {Target::InApp, Target::WechatFriend, Target::WechatSession, Target::QQ, Target::QQZone, Target::SMS}},
        {"post, WeChat only", false, {"weixin"}, {Target::InApp, Target::WechatFriend, Target::WechatSession, Target::SMS}},
        {"post, QQ only", false, {"mqq"}, {Target::InApp, Target::QQ, Target::QQZone, Target::SMS}},
        {"app, both apps", true, {"weixin", "mqq"},
         {Target::WechatFriend, Target::WechatSession, Target::QQ, Target::QQZone, Target::SMS}},
    };
    // Indexed by the value of `Target`, so the order here has to follow the enum's. The entries
    // are keys of the string table, because this test leaves the table showing its keys.
    const char* titles[] = {"GLOBAL_APP_NAME", "SHARE_VIEW_WECHAT_FRIEND", "SHARE_VIEW_WECHAT_SESSION",
                            "SHARE_VIEW_QQ_FRIEND", "SHARE_VIEW_QQ_ZONE", "SHARE_VIEW_SMS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installApps(c.apps);
        const auto sheet = makeSheet(c.appShare);
        EXPECT_EQ(sheet->targets(), c.targets);
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            // With both apps the text message is the sixth target: i = 5 gives column 1 and row 1,
            // so its tile sits at x = 93.75 and y = 54 + 93.75 = 147.75.
            EXPECT_EQ(tileFrame(*sheet, c.targets[i]),
                      CGRectMake(static_cast<double>(i % 4) * kSide, 54 + static_cast<double>(i / 4) * kSide, kSide, kSide));
            const UIButton* tile = sheet->targetButton(c.targets[i]);
            EXPECT_EQ(tile->titleForState(UIControlStateNormal), titles[static_cast<int>(c.targets[i])]);
        }
        // Six targets need two rows: the panel is 187.5 + 124 = 311.5 high and begins at 355.5.
        // The cancel button ends at 261.5 + 40 = 301.5, 10 above the panel's lower edge.
        const double rows = c.targets.size() > 4 ? 2 : 1;
        EXPECT_EQ(sheet->containView()->frame(),
                  CGRectMake(0, kScreenHeight - (rows * kSide + 124), kScreenWidth, rows * kSide + 124));
        EXPECT_EQ(sheet->cancelButton()->frame(), CGRectMake(10, rows * kSide + 74, kScreenWidth - 20, 40));
        // One target stands for each pair, as the comparison of the whole list above already
        // covers the other. The text message is left out because every case has it.
        for (Target absent : {Target::InApp, Target::WechatFriend, Target::QQ}) {
            if (std::find(c.targets.begin(), c.targets.end(), absent) == c.targets.end()) {
                EXPECT_EQ(sheet->targetButton(absent), nullptr);
            }
        }
    }
}

// The texts of each kind, from the string table's formats, with the long ones cut at 200 UTF-16
// units.
TEST_F(SharePublishViewTest, EachKindGetsItsTexts) {
    // The expected texts are the finished sentences, so the table must give its strings and not
    // their keys.
    LocalizedStringTable::current().setShowsKeys(false);
    QVUser me;
    me.nickname = "林小雨";
    const std::string app = "我在用Quelto约朋友一起玩，你也来试试吧";
    const std::string fromQuelto = "来自Quelto的分享";
    auto vote = postFrom({{"type", QVPublishAtom::kTypeVote}, {"title", "周末去哪儿？"}, {"text_content", "周五截止"}});
    auto activity =
        postFrom({{"type", QVPublishAtom::kTypeActivity}, {"title", "西湖徒步"}, {"text_content", "自带午餐"}});
    auto notice = postFrom({{"type", QVPublishAtom::kTypeActivityNotice}, {"text_content", "改到七点集合"}});
    // The prefix takes 7 units, so a title cut at 200 keeps 193 of the 250 characters. The chat
    // title is not cut and keeps them all.
    auto longVote = postFrom({{"type", QVPublishAtom::kTypeVote}, {"title", chinese(250)}});
    struct Texts {
        // The expected values below are filled by position, so these fields keep the order chat
        // title, chat description, timeline title, Qzone title.
        std::string chatTitle;
        std::string chatDescription;
        std::string timelineTitle;
        std::string qzoneTitle;
    };
    struct Case {
        const char* name;
        ShareTexts texts;
        Texts expected;
    };
    // Small differences here are deliberate expectations: a group without a description ends its
    // timeline title in a space, while its chat description is empty. A blog without text has a
    // single space for its description and takes the general title everywhere else. An empty alias
    // counts as none, and the nickname steps in.
    const Case cases[] = {
        {"app", ShareTexts::forApp(), {app, "", app, app}},
        {"group, alias", ShareTexts::forGroup(*group("小雨队长", "每周六早上出发"), me),
         {"小雨队长邀请你加入群“周末徒步队”", "每周六早上出发", "加入群“周末徒步队”：每周六早上出发",
          "加入群“周末徒步队”："}},
        {"group, no alias, no description", ShareTexts::forGroup(*group(std::nullopt, std::nullopt), me),
         {"林小雨邀请你加入群“周末徒步队”", "", "加入群“周末徒步队”： ", "加入群“周末徒步队”："}},
        {"group, empty alias", ShareTexts::forGroup(*group("", "d"), me),
         {"林小雨邀请你加入群“周末徒步队”", "d", "加入群“周末徒步队”：d", "加入群“周末徒步队”："}},
        {"vote", ShareTexts::forPost(*vote),
         {"快来参与投票：周末去哪儿？", "周五截止", "快来参与投票：周末去哪儿？", "快来参与投票：周末去哪儿？"}},
        {"activity", ShareTexts::forPost(*activity),
         {"陈杰邀请你参加活动“西湖徒步”", "自带午餐", "快来参加活动“西湖徒步”", "快来参加活动“西湖徒步”"}},
        {"blog", ShareTexts::forPost(*blog("今天的晚霞太美了")),
         {fromQuelto, "今天的晚霞太美了", "今天的晚霞太美了", "今天的晚霞太美了"}},
        {"blog without text", ShareTexts::forPost(*blog("")), {fromQuelto, " ", fromQuelto, fromQuelto}},
        {"notice", ShareTexts::forPost(*notice), {fromQuelto, "改到七点集合", "改到七点集合", "改到七点集合"}},
        {"long blog", ShareTexts::forPost(*blog(chinese(250))), {fromQuelto, chinese(200), chinese(200), chinese(200)}},
        {"long vote title: the chat title stays whole", ShareTexts::forPost(*longVote),
         {"快来参与投票：" + chinese(250), "", "快来参与投票：" + chinese(193), "快来参与投票：" + chinese(193)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.texts.chatTitle, c.expected.chatTitle);
        EXPECT_EQ(c.texts.chatDescription, c.expected.chatDescription);
        EXPECT_EQ(c.texts.timelineTitle, c.expected.timelineTitle);
        EXPECT_EQ(c.texts.qzoneTitle, c.expected.qzoneTitle);
    }
}

// A cut keeps whole characters: a surrogate pair or an emoji sequence that would cross the
// 200th unit goes whole, and a text of exactly 200 units stays as it is.
TEST_F(SharePublishViewTest, LongTextsAreCutBetweenWholeCharacters) {
    const std::string family = "👨‍👩‍👧";  // three people joined: 8 units
    const std::string flag = "🇨🇳";       // two regional indicators: 4 units
    struct Case {
        std::string text;
        std::string kept;
    };
    // The emoji takes 2 units: after 199 characters it would end at 201 and goes, after 198 it
    // ends at 200 and stays. The family's 8 units fit after 192 and not after 196. In the last
    // case 100 + 2 + 97 = 199 units are kept; the plain "e" would still fit as the 200th, but it
    // goes together with its accent.
    const Case cases[] = {
        {chinese(199) + "😀" + chinese(10), chinese(199)},
        {chinese(198) + "😀" + chinese(10), chinese(198) + "😀"},
        {chinese(196) + family + chinese(10), chinese(196)},
        {chinese(192) + family + chinese(10), chinese(192) + family},
        {chinese(198) + flag, chinese(198)},
        {chinese(200), chinese(200)},
        {chinese(100) + "e\u0301" + chinese(97) + "e\u0301", chinese(100) + "e\u0301" + chinese(97)},
    };
    for (const Case& c : cases) {
        const ShareTexts texts = ShareTexts::forPost(*blog(c.text));
        // Compared inside `EXPECT_TRUE` so that a failure prints two lengths in units and not two
        // texts of several hundred bytes.
        EXPECT_TRUE(texts.timelineTitle == c.kept)
            << "kept " << UTF16::length(texts.timelineTitle) << " units, not " << UTF16::length(c.kept);
    }
}

// A group's picture is its avatar's thumbnail, a post's its first picture, when the image
// downloader holds them on disk; otherwise, and for votes, activities and the app, the logo.
TEST_F(SharePublishViewTest, ThePictureIsTheCachedOneOrTheLogo) {
    const auto pictured = blog("晚霞", true);
    auto sheet = makeSheet();
    sheet->share(pictured, host);
    // The same sheet is asked before and after the picture is cached, so the picture has to be
    // looked up on each call and not fixed when the post was shared.
    EXPECT_TRUE(isLogo(sheet->getShareImage()));
    cachePicture(kPicture);
    EXPECT_EQ(sheet->getShareImage()->size(), CGSizeMake(40, 30));

    // The vote carries the very picture cached above, so the logo here shows that a vote's own
    // picture is passed over, not that it was missing.
    auto vote = postFrom({{"type", QVPublishAtom::kTypeVote},
                          {"title", "选海报"},
                          {"media_files", {{{"id", 1}, {"type", "0"}, {"url", kPicture}}}}});
    auto voteSheet = makeSheet();
    voteSheet->share(vote, host);
    EXPECT_TRUE(isLogo(voteSheet->getShareImage()));

    const auto shared = group("小雨队长", std::nullopt);
    auto groupSheet = makeSheet();
    groupSheet->groupShare(shared, host);
    EXPECT_TRUE(isLogo(groupSheet->getShareImage()));
    // The key is the thumbnail's url derived from the icon's, so a picture stored under `icon_url`
    // itself would not be the one this test is about.
    cachePicture(*QVFileCache::sharedInstance().getThumbnailURLForAvtar(shared->icon_url.get()));
    EXPECT_EQ(groupSheet->getShareImage()->size(), CGSizeMake(40, 30));

    auto appSheet = makeSheet(true);
    appSheet->appShareIn(host);
    EXPECT_TRUE(isLogo(appSheet->getShareImage()));
}

// The link is asked for with the post's or group's whole id while the host shows its waiting
// view; only a readable answer with a link shows the sheet.
TEST_F(SharePublishViewTest, TheLinkFetchDecidesWhetherTheSheetShows) {
    struct Case {
        const char* name;
        std::optional<FakeResponse> answer;  // none: the network is not reachable
        bool shown;
        std::vector<std::string> toasts;
    };
    const Case cases[] = {
        {"success", FakeResponse::json(shareAnswer(kLink)), true, {}},
        {"refusal", FakeResponse::json(R"({"meta": {"code": 500}, "data": {"detail": "no"}})"), false,
         {"SHARE_LINK_CREATE_FAILED"}},
        {"expired token", FakeResponse::json(R"({"meta": {"code": 401}, "data": {"detail": "expired"}})", 401), false,
         {"SHARE_LINK_CREATE_FAILED"}},
        {"unreadable answer", FakeResponse::json("<html>bad gateway</html>"), false, {"SHARE_LINK_CREATE_FAILED"}},
        {"no link in the answer", FakeResponse::json(R"({"meta": {"code": 200}, "data": {"id": 77}})"), false,
         {"SHARE_LINK_CREATE_FAILED"}},
        {"no network", std::nullopt, false, {"ALERT_NO_NETWORK"}},
    };
    // The answer with code 401 has to end like any other failed link, with its toast and without
    // the notification of an expired token being posted.
    int tokenExpiries = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver("_QV_TOKEN_EXPIRE_MESSAGE_",
                                                                    [&](const Notification&) { ++tokenExpiries; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/publish/" + std::to_string(kPostID) + "/shareurl/";
        // The server's count runs on through all cases, so each one compares with the count at its
        // own start.
        const std::size_t sent = server.requestCount();
        if (c.answer) {
            // A held answer keeps the request under way until `release`, which gives the test time
            // to see the waiting view and that nothing has been reported yet.
            FakeResponse held = *c.answer;
            held.held = true;
            server.route("GET", path, held);
        }
        Reachability::sharedInstance().setStatus(c.answer ? Reachability::Status::ReachableViaWiFi
                                                          : Reachability::Status::NotReachable);
        auto sheet = makeSheet();
        sheet->share(blog("晚霞"), host);
        std::optional<bool> reported;
        sheet->createShareLinkURL([&reported, sheet, view = host->view()](bool success) {
            reported = success;
            if (success) {
                view->addSubview(sheet);
            }
        });
        if (c.answer) {
            // The request must have reached the server before the waiting view is checked and the
            // answer let go.
            ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == sent + 1; }));
            EXPECT_NE(host->progressView(), nullptr);
            EXPECT_FALSE(reported);
            server.release();
            ASSERT_TRUE(world.runUntil([&] { return reported.has_value(); }));
            EXPECT_EQ(server.requests().back().path, path);
        } else {
            // No loop runs between the call and this check, so without a network the report has to
            // come from inside the call itself.
            EXPECT_EQ(reported, false);  // at once
        }
        world.loop().pump();
        EXPECT_EQ(host->progressView(), nullptr);
        EXPECT_EQ(reported, c.shown);
        EXPECT_EQ(sheet->superview() != nullptr, c.shown);
        EXPECT_EQ(sheet->getShareLinkURL(), c.shown ? kLink : "");
        EXPECT_EQ(toasts(), c.toasts);
        // One request for each case with an answer and none without a network, so a failed link is
        // not asked for a second time.
        EXPECT_EQ(server.requestCount(), sent + (c.answer ? 1 : 0));
        // The host is shared by all cases: a sheet or toast left on it would show up in the next
        // case's checks.
        sheet->removeFromSuperview();
        for (auto* toast : host->view()->findViewsOfType<ToastView>()) {
            toast->removeFromSuperview();
        }
        world.loop().pump();
    }
    EXPECT_EQ(tokenExpiries, 0);
}

TEST_F(SharePublishViewTest, AGroupsLinkComesByItsIdAndTheAppsFromTheSettings) {
    server.route("GET", "/group/" + std::to_string(kGroupID) + "/shareurl/", FakeResponse::json(shareAnswer(kLink)));
    auto groupSheet = makeSheet();
    groupSheet->groupShare(group(std::nullopt, std::nullopt), host);
    EXPECT_EQ(open(groupSheet, &SharePublishView::createShareGroupLinkURL), true);
    EXPECT_EQ(groupSheet->getShareLinkURL(), kLink);
    EXPECT_TRUE(groupSheet->isGroupShare());

    // Counted after the group's link has come, so the last check proves that the app's link costs
    // no request, whether the network is there or not.
    const std::size_t sent = server.requestCount();
    auto appSheet = makeSheet(true);
    appSheet->appShareIn(host);
    EXPECT_EQ(open(appSheet, &SharePublishView::createAppLinkURL), true);
    EXPECT_EQ(appSheet->getShareLinkURL(), "www.quelto.com");  // the sample settings' address
    // The app's address needs no request, yet the operation still reports failure when the network
    // is away, and the sheet stays off the screen.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    auto offline = makeSheet(true);
    offline->appShareIn(host);
    EXPECT_EQ(open(offline, &SharePublishView::createAppLinkURL), false);
    EXPECT_EQ(offline->superview(), nullptr);
    EXPECT_EQ(server.requestCount(), sent);
}

// The sheet holds its host weakly: a link that arrives after the host went shows nothing and
// reports nothing.
TEST_F(SharePublishViewTest, ALinkArrivingAfterTheHostWentDoesNothing) {
    FakeResponse held = FakeResponse::json(shareAnswer(kLink));
    held.held = true;
    server.route("GET", "/publish/" + std::to_string(kPostID) + "/shareurl/", held);
    // The sheet is never added to a view here, so the test alone holds it, and it outlives its
    // host.
    auto sheet = makeSheet();
    sheet->share(blog("晚霞"), host);
    bool reported = false;
    sheet->createShareLinkURL([&reported](bool) { reported = true; });
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    // Two references to the host are in the test's reach, the window's and the fixture's own. Both
    // have to go before the answer is released, or the sheet would still find its host.
    window->setRootViewController(std::make_shared<QVViewController>());
    host.reset();
    world.loop().pump();
    server.release();
    // The log line is the sign that the answer was handled. Without waiting for it the checks
    // below could pass simply because nothing had arrived yet.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("share link answer dropped"); }));
    world.loop().pump();
    EXPECT_FALSE(reported);
    // `toasts()` reads the host, which is gone, so the new root's view is searched instead.
    EXPECT_TRUE(window->rootViewController()->view()->findViewsOfType<ToastView>().empty());
}

// WeChat chat and Moments, QQ and Qzone each get their slot's title, the link, their text and the
// picture; the in-app target gets the post; each closes the sheet at once.
TEST_F(SharePublishViewTest, EachTargetHandsOverItsShareAndCloses) {
    LocalizedStringTable::current().setShowsKeys(false);
    // A text of 250 characters makes sure that the cut texts are what gets handed over, not the
    // post's whole text.
    const auto post = blog(chinese(250), true);
    cachePicture(kPicture);
    const ShareTexts texts = ShareTexts::forPost(*post);
    struct Case {
        Target target;
        SharePlatform platform;
        // Set for the two WeChat targets and empty for QQ and Qzone, whose slots must carry no
        // message type.
        std::optional<int> messageType;
        std::string title;
        std::string text;
    };
    // Targets and platforms use the same word differently: the target `WechatFriend` goes to the
    // platform `WechatSession`, the chat, while the target `WechatSession` goes to
    // `WechatTimeline`. The timeline gets its text as the title, and so an empty text.
    const Case cases[] = {
        {Target::WechatFriend, SharePlatform::WechatSession, 0, texts.chatTitle, texts.chatDescription},
        {Target::WechatSession, SharePlatform::WechatTimeline, 0, texts.timelineTitle, ""},
        {Target::QQ, SharePlatform::QQ, std::nullopt, texts.chatTitle, texts.chatDescription},
        {Target::QQZone, SharePlatform::Qzone, std::nullopt, texts.qzoneTitle, texts.chatDescription},
    };
    SocialShareService& service = SocialShareService::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(SocialShareService::platformName(c.platform));
        // A target closes its sheet, so each case needs a new one.
        const auto sheet = showPost(post);
        sheet->targetButton(c.target)->tap();
        world.loop().pump();
        // Has to stop the test when nothing was shared, since `back()` on an empty list is
        // undefined.
        ASSERT_FALSE(service.recentShares().empty());
        const SocialShareService::Share share = service.recentShares().back();
        EXPECT_EQ(share.platform, c.platform);
        EXPECT_EQ(share.slot.messageType, c.messageType);
        EXPECT_EQ(share.slot.title, c.title);
        EXPECT_EQ(share.slot.url, kLink);
        EXPECT_EQ(share.text, c.text);
        ASSERT_TRUE(share.image);
        EXPECT_EQ(share.image->size(), CGSizeMake(40, 30));
        EXPECT_EQ(sheet->superview(), nullptr);
    }
    EXPECT_EQ(service.recentShares().size(), 4u);

    std::vector<std::shared_ptr<QVPublishAtom>> forwarded;
    const auto sheet = showPost(post);
    // Set before the tap, because the tap is what calls the block.
    sheet->setShareToRuvuBlock([&](const std::shared_ptr<QVPublishAtom>& shared) { forwarded.push_back(shared); });
    sheet->targetButton(Target::InApp)->tap();
    world.loop().pump();
    EXPECT_EQ(forwarded, std::vector<std::shared_ptr<QVPublishAtom>>{post});
    EXPECT_EQ(sheet->superview(), nullptr);
    // Still the four shares from the loop: the in-app target goes through the block and leaves the
    // share service alone.
    EXPECT_EQ(service.recentShares().size(), 4u);
}

TEST_F(SharePublishViewTest, AGroupsInAppTargetGetsNoPost) {
    server.route("GET", "/group/" + std::to_string(kGroupID) + "/shareurl/", FakeResponse::json(shareAnswer(kLink)));
    auto sheet = makeSheet();
    sheet->groupShare(group(std::nullopt, std::nullopt), host);
    ASSERT_EQ(open(sheet, &SharePublishView::createShareGroupLinkURL), true);
    std::vector<std::shared_ptr<QVPublishAtom>> forwarded;
    sheet->setShareToRuvuBlock([&](const std::shared_ptr<QVPublishAtom>& shared) { forwarded.push_back(shared); });
    sheet->targetButton(Target::InApp)->tap();
    world.loop().pump();
    // A list of one null post, not an empty list: the block is called exactly once and learns that
    // there is no post to forward.
    EXPECT_EQ(forwarded, std::vector<std::shared_ptr<QVPublishAtom>>{nullptr});
    EXPECT_EQ(sheet->superview(), nullptr);
}

// The text message: the host presents the composer with the chat title followed by the link;
// the sheet stays until the composer finishes, then both go. A device that cannot send texts
// does nothing.
TEST_F(SharePublishViewTest, TheTextMessageGoesThroughTheComposer) {
    LocalizedStringTable::current().setShowsKeys(false);
    const auto post = blog("晚霞");
    for (const char* button : {"send", "cancel"}) {
        SCOPED_TRACE(button);
        const auto sheet = showPost(post);
        sheet->targetButton(Target::SMS)->tap();
        world.loop().pump();
        // The cast gives null both when nothing is presented and when it is some other controller,
        // so the assertion below covers the two at once.
        auto* composer = dynamic_cast<MFMessageComposeViewController*>(host->presentedViewController());
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer, sheet->smsController());
        EXPECT_EQ(composer->body(), std::string("来自Quelto的分享") + kLink);
        // Unlike the other targets, the text message leaves the sheet in place while the composer
        // is open.
        EXPECT_NE(sheet->superview(), nullptr);
        // Taken before the tap, which dismisses the composer.
        testing::saveScreenshot(*window, std::string("composer-") + button);
        (std::string(button) == "send" ? composer->sendButton() : composer->cancelButton())->tap();
        world.loop().pump();
        EXPECT_EQ(host->presentedViewController(), nullptr);
        EXPECT_EQ(sheet->superview(), nullptr);
        // The sheet must let go of its composer too, whichever button ended it.
        EXPECT_EQ(sheet->smsController(), nullptr);
    }

    // Switched off after the loop, whose two rounds need a device that can send.
    MFMessageComposeViewController::setCanSendText(false);
    const auto sheet = showPost(post);
    sheet->targetButton(Target::SMS)->tap();
    world.loop().pump();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    // The sheet stays open, so another target can still be chosen or the sheet cancelled.
    EXPECT_NE(sheet->superview(), nullptr);
}

// Cancel and a tap on the dimmed screen slide the panel down, and the sheet leaves once the
// slide has ended.
TEST_F(SharePublishViewTest, CancellingSlidesThePanelDownThenLeaves) {
    // Completions wait for the test's clock, which makes the time between the tap and the sheet's
    // leaving visible.
    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    for (const bool dimmedTap : {false, true}) {
        SCOPED_TRACE(dimmedTap ? "dimmed screen" : "cancel button");
        const auto sheet = showPost(blog("晚霞"));
        world.clock().advance(std::chrono::seconds(1));  // the slide up ends
        if (dimmedTap) {
            // With both apps installed the panel begins at y = 355.5, so a tap at y = 100 lands on
            // the dimmed part above it.
            TouchScreen::current().tap(CGPointMake(kScreenWidth / 2, 100));
        } else {
            sheet->cancelButton()->tap();
        }
        // The frame has its end value as soon as the slide starts, so the panel's top is already
        // at the screen's lower edge before the clock moves.
        EXPECT_EQ(sheet->containView()->frame().origin.y, kScreenHeight);
        world.clock().advance(std::chrono::milliseconds(200));
        world.loop().pump();
        // The sheet is still there 200 ms after the tap and gone at 350 ms, so the slide has to
        // end between the two. Taking the sheet away at the tap would cut the slide short.
        EXPECT_NE(sheet->superview(), nullptr);
        world.clock().advance(std::chrono::milliseconds(150));
        world.loop().pump();
        EXPECT_EQ(sheet->superview(), nullptr);
    }
}

// The sheets as a person sees them, over a screen.
TEST_F(SharePublishViewTest, TheSheetDrawnOverAScreen) {
    LocalizedStringTable::current().setShowsKeys(false);
    // Lies between y = 80 and y = 140, well above the panel, so the picture shows the dimmed
    // screen with something on it.
    auto content = std::make_shared<UILabel>(CGRectMake(20, 80, 335, 60));
    content->setText("周末去莫干山，拍了好多照片，挑了九张。");
    content->setNumberOfLines(0);
    host->view()->addSubview(content);
    const auto sheet = showPost(blog("晚霞"));
    const auto post = testing::saveScreenshot(*window, "post");
    for (const char* text : {"分享到", "微信好友", "QQ好友", "取消"}) {
        EXPECT_TRUE(post.showsText(text));
    }
    // Otherwise the post's sheet would still be on the host and its WeChat tile would show in the
    // second picture.
    sheet->removeFromSuperview();
    // Comes before the sheet is made. Sharing the app drops the in-app target, so with no apps
    // installed the text message is the one tile left.
    installApps({});
    auto appSheet = makeSheet(true);
    appSheet->appShareIn(host);
    ASSERT_EQ(open(appSheet, &SharePublishView::createAppLinkURL), true);
    const auto withoutApps = testing::saveScreenshot(*window, "app-without-apps");
    EXPECT_TRUE(withoutApps.showsText("短信"));
    EXPECT_FALSE(withoutApps.showsText("微信好友"));
    EXPECT_EQ(appSheet->targets(), std::vector<Target>{Target::SMS});
}

}  // namespace share_sheet_tests
}  // namespace quelto
