// The sample service's posts, read through the client's own models and managers: the discover
// lists and their pages, the variety the feeds draw, the pictures and clips it serves, the
// changes that last while it runs, and new posts sent by the send queue.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "core/GlobalData.h"
#include "core/QVPage.h"
#include "discover/QVDiscoversManager.h"
#include "feed/SharePublishView.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "editors/PostActivityViewController.h"
#include "foundation/NSUUID.h"
#include "publishing/QVPublicTask.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVVoteOption.h"
#include "sample-service/SampleMedia.h"
#include "services/AMRFile.h"
#include "services/HTTPClient.h"
#include "services/URLQuery.h"
#include "support/Screenshots.h"
#include "support/SignedInUser.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::kPassword;
using testing::kPhone;

using Posts = std::vector<std::shared_ptr<QVPublishAtom>>;

// Drives a running sample service with the client's own request, queue and sharing code and checks
// that the posts it returns agree with one another and with what was sent. The fixture signs in as
// the sample user. Its helpers walk a list to the end, fetch one post afresh, or push a post
// through the send queue and wait for the outcome. Tests that change something read it back by a
// new request, so they see the service's state and not the local object's. Several tables depend
// on their row order, because a later row meets what an earlier one changed.
class SamplePostsTest : public testing::SampleServiceTest {
protected:
    SamplePostsTest() {
        signInAsSampleUser();
    }

    // Every post of a list, page after page, checking each page's size and link; `pages`, when
    // given, counts the pages.
    Posts everyPost(const std::string& firstPage, std::size_t pageSize, std::size_t* pages = nullptr) {
        // Stays -1 if the list never reports a count, so the comparison below fails even for an
        // empty list instead of passing as 0 against 0.
        std::int64_t count = -1;
        Posts posts = everyItem<QVPublishAtomListResponse>(NetWorkCore::urlWithPath(firstPage), pageSize, pages, &count);
        EXPECT_EQ(static_cast<std::int64_t>(posts.size()), count) << firstPage;
        return posts;
    }

    // The small page size makes the walk follow next links: four posts already need two pages.
    Posts everyPostOfKind(int type) {
        return everyPost("/publish/?type=" + std::to_string(type) + "&page_size=3", 3);
    }

    // The set drops order and repeats. Two lists can thus be compared by content alone, and a set
    // smaller than its list shows that a post came twice.
    static std::set<std::int64_t> ids(const Posts& posts) {
        std::set<std::int64_t> found;
        for (const auto& post : posts) {
            found.insert(post->id);
        }
        return found;
    }

    // An activity as the activity editor starts one and takes its form.
    static std::shared_ptr<QVPublishAtom> editorActivity(std::int32_t limit, bool approving) {
        // Fields of the activity's details are written through edit(), the rest directly on the
        // post. The dates keep the order an activity needs: the deadline on the 19th, the start on
        // the 20th, the end on the 21st. The limit and the approval flag are left to the caller
        // because the tests vary them.
        auto post = std::make_shared<QVPublishAtom>();
        post->type = QVPublishAtom::kTypeActivity;
        post->activityDetails.edit().organization = 1;
        post->activityDetails.edit().activity_type = "0";
        post->activityDetails.edit().phone_no = kPhone;
        post->activityDetails.edit().email = PostActivityViewController::kPlaceholderEmail;
        post->title = "周末爬山";
        post->text_content = "一起去";
        post->address = "香山公园";
        post->start_time = "2030-03-20T10:47:00Z";
        post->end_time = "2030-03-21T10:47:00Z";
        post->activityDetails.edit().deadline = "2030-03-19T10:47:00Z";
        post->max_count = limit;
        post->allow_invite = true;
        post->recommend_friend = true;
        post->check_applicant = approving;
        return post;
    }

    // Sends the post through the send queue; whether the service took it.
    bool publish(const std::shared_ptr<QVPublishAtom>& post) {
        post->id = 1;
        post->publishState.set(1);
        QVPublishManager::sharedInstance().publish(post);
        EXPECT_TRUE(world.runUntil([&] { return post->publishState.get() != 1; }));
        return post->publishState.get() != 2;
    }

    std::shared_ptr<QVPublishAtom> fetch(std::int64_t id) {
        // Gives null when the service refuses or no longer has the post, which the deletion checks
        // rely on. The token expiry notice is switched off because failing is an expected answer
        // here.
        const auto answer = call<QVPublishAtomResponse>(
            {.url = NetWorkCore::urlWithPath("/publish/" + std::to_string(id) + "/"),
             .postsTokenExpiry = false});
        return answer.success ? answer.response->data : nullptr;
    }
};

TEST_F(SamplePostsTest, TheDiscoverListsPageThroughEveryPostOfTheirKind) {
    std::map<int, Posts> kinds;
    for (int type : {2, 3, 4}) {
        kinds[type] = everyPostOfKind(type);
        EXPECT_GE(kinds[type].size(), 4u) << type;
        for (const auto& post : kinds[type]) {
            EXPECT_EQ(post->type, type);
        }
        // The same list walked by threes and by eights must hold the same posts, so a post lost or
        // repeated where two pages meet shows up as a difference.
        EXPECT_EQ(ids(everyPost("/publish/?type=" + std::to_string(type) + "&page_size=8", 8)),
                  ids(kinds[type]));
        // Newest first.
        for (std::size_t i = 1; i < kinds[type].size(); ++i) {
            // Equal times are allowed, as posts made at the same moment have no fixed order by
            // time alone.
            EXPECT_GE(*kinds[type][i - 1]->create_time, *kinds[type][i]->create_time);
        }
    }
    // 4294967303 is 7 more than 2 to the power of 32, so an id cut to 32 bits would turn into 7.
    // The 3000000202 below still fits unsigned 32 bits but not signed ones.
    EXPECT_TRUE(ids(kinds[2]).contains(4'294'967'303));  // ids past 32 bits
    EXPECT_TRUE(ids(kinds[3]).contains(3'000'000'202));

    for (const auto& post : everyPost("/publish/?type=2&page_size=8&user_id=10002", 8)) {
        EXPECT_EQ(post->author->id, 10002);
    }
    // The user's votes are those the user made, so the author is always 10001 here. The activity
    // list further down is wider and also holds activities the user merely joined, hence the
    // two-part check there.
    const Posts mine = everyPost("/vote/user/?page_size=8", 8);
    ASSERT_FALSE(mine.empty());
    for (const auto& vote : mine) {
        EXPECT_EQ(vote->author->id, 10001);
    }
    for (const auto& activity : everyPost("/activity/user/?page_size=8", 8)) {
        EXPECT_TRUE(activity->author->id == 10001 || activity->joined.get().value_or(false));
    }
}

TEST_F(SamplePostsTest, AnActivityListsThePostsMadeInsideIt) {
    // Expected posts by activity. 7005 has none, so the list of an activity without posts has to
    // answer with a count of 0 and not with an error.
    const std::map<std::int64_t, std::set<std::int64_t>> inside = {
        {7001, {8301, 8131}}, {7002, {8123}}, {3'000'000'701, {8302}}, {7005, {}}, {7024, {8132, 8133}}};
    for (const auto& [activity, posts] : inside) {
        SCOPED_TRACE(activity);
        const Posts related = everyPost("/activity/" + std::to_string(activity) + "/related/?page_size=8", 8);
        EXPECT_EQ(ids(related), posts);
        for (const auto& post : related) {
            // Being listed is not enough: each post must also name the activity as its parent,
            // because the client tells a post inside an activity by that field.
            ASSERT_TRUE(post->parent);
            EXPECT_EQ(post->parent->id, activity);
        }
    }
}

// The six discover lists as the client asks for them: eight to a page over at least three pages,
// every page but the last full, each post once, `count` the whole list.
TEST_F(SamplePostsTest, EachDiscoverListPagesByEightOverThreePagesOrMore) {
    const char* lists[] = {"/publish/?type=4&page_size=8", "/publish/?type=3&page_size=8",
                           "/publish/?type=2&page_size=8", "/activity/user/?page_size=8",
                           "/vote/user/?page_size=8",      "/publish/?type=2&page_size=8&user_id=10001"};
    for (const char* list : lists) {
        std::size_t pages = 0;
        const Posts posts = everyPost(list, 8, &pages);
        EXPECT_GE(pages, 3u) << list;
        // Adding 7 before dividing rounds up: 17 posts give 24 / 8 = 3 pages and 16 give 23 / 8 =
        // 2. Three pages therefore need at least 17 posts, and a short page in the middle would
        // raise the page count above this number.
        EXPECT_EQ(pages, (posts.size() + 7) / 8) << list;  // only the last page is short
        // A post served on two pages would make the set smaller than the list.
        EXPECT_EQ(ids(posts).size(), posts.size()) << list;
    }
    const auto first = call<QVPublishAtomListResponse>({.url = NetWorkCore::urlWithPath(lists[0])});
    ASSERT_TRUE(first.success && first.response->page && first.response->page->next);
    // The next link must be a complete address on the running service's origin, since the client
    // requests it as it stands.
    EXPECT_TRUE(first.response->page->next->starts_with(service.baseURL() + "/publish/?"))
        << *first.response->page->next;
}

// The share sheet's links come from the service, on its own origin: a post's share id opens
// the post again (a post that had one keeps it), a group's names the group, and an unknown
// post has none, so its sheet never shows.
TEST_F(SamplePostsTest, ShareLinksComeFromTheServiceAndOpenTheirPost) {
    // The sheet takes its size from the host's view and is handed the host when it shares, so a
    // visible window with a root controller has to exist first.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto host = std::make_shared<QVViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // The sheet's link once its operation completed; none when it failed.
    const auto linkOf = [&](const std::function<void(SharePublishView&)>& give,
                            void (SharePublishView::*operation)(SharePublishView::Completion)) {
        // A new sheet for each link keeps one case from seeing the link of another. The first
        // argument hands the sheet its post or group, and the second is the member function that
        // asks for the link, so posts and groups share one path.
        auto sheet = std::make_shared<SharePublishView>(host->view()->bounds());
        give(*sheet);
        // Empty while the request runs, then true or false. That lets the wait tell an unfinished
        // request from a failed one, and both a failure and a timeout come out as no link.
        std::optional<bool> made;
        (sheet.get()->*operation)([&made](bool success) { made = success; });
        EXPECT_TRUE(world.runUntil([&] { return made.has_value(); }));
        return made.value_or(false) ? std::optional<std::string>(sheet->getShareLinkURL()) : std::nullopt;
    };
    const std::string pages = service.baseURL() + "/share/";
    // Three kinds of id: an ordinary post, an activity that already has a share id, and an id past
    // 32 bits.
    for (const std::int64_t id : {std::int64_t{8101}, std::int64_t{7001}, std::int64_t{4'294'967'303}}) {
        auto post = fetch(id);
        ASSERT_TRUE(post) << id;
        const auto link =
            linkOf([&](SharePublishView& sheet) { sheet.share(post, host); }, &SharePublishView::createShareLinkURL);
        ASSERT_TRUE(link && link->starts_with(pages)) << id;
        const std::string shareID = link->substr(pages.size());
        // The path names post 0, and the share id in the query decides which post is opened. It is
        // encoded through URLQuery because it comes from the link as plain text.
        const auto opened = call<QVPublishAtomResponse>(
            {.url = NetWorkCore::urlWithPath("/publish/0/?" + URLQuery{{"share_id", shareID}}.text())});
        ASSERT_TRUE(opened.success && opened.response->data) << shareID;
        EXPECT_EQ(opened.response->data->id, id);
        if (id == 7001) {
            // Asking for a link must not replace an existing share id, or links already handed out
            // would stop opening their activity.
            EXPECT_EQ(shareID, "5b8e4c1a-0d7f-4e55-9a3e-west-lake");
        }
    }
    auto group = fromJson<QVGroup>({{"id", 3001}, {"group_name", "周末徒步队"}});
    EXPECT_EQ(linkOf([&](SharePublishView& sheet) { sheet.groupShare(group, host); },
                     &SharePublishView::createShareGroupLinkURL),
              pages + "group-3001");
    auto unknown = std::make_shared<QVPublishAtom>();
    // An id the service doesn't know. The sheet's request then fails, and linkOf turns that into
    // no link.
    unknown->id = 999'999;
    EXPECT_EQ(linkOf([&](SharePublishView& sheet) { sheet.share(unknown, host); }, &SharePublishView::createShareLinkURL),
              std::nullopt);
}

// What the feeds are to draw: each kind and state at least once, as the client reads it.
TEST_F(SamplePostsTest, ThePostsHoldEveryKindAndStateTheFeedsDraw) {
    const Posts blogs = everyPostOfKind(2);
    const Posts votes = everyPostOfKind(3);
    const Posts activities = everyPostOfKind(4);
    // Unwraps the pointers so that the tests below can be written on the post itself. An empty
    // list gives false, so a kind with no posts at all fails its cases.
    const auto any = [](const Posts& posts, const std::function<bool(const QVPublishAtom&)>& test) {
        return std::any_of(posts.begin(), posts.end(),
                           [&](const auto& post) { return test(*post); });
    };
    // Treats a missing field and an empty one alike, as both leave nothing to draw.
    const auto has = [](const auto& field) { return field && !field->empty(); };
    // A vote's closing is read by the same method as an activity's end.
    const auto open = [](const QVPublishAtom& vote) { return !vote.isActivityEnd(); };
    struct Case {
        const char* name;
        bool found;
    };
    // The table is worked out in full before anything is checked, and the checks don't stop at a
    // failure, so one run names all the missing kinds. Text lengths are in bytes, and a Chinese
    // character takes three in UTF-8: 29 of them make 87 bytes and count as short, while a long
    // text needs more than 200.
    const Case cases[] = {
        {"a short text blog",
         any(blogs, [](const auto& p) { return p.text_content && p.text_content->size() < 90; })},
        {"a long text blog",
         any(blogs, [](const auto& p) { return p.text_content && p.text_content->size() > 600; })},
        {"nine pictures",
         any(blogs, [](const auto& p) { return p.getMultiImagesAtom().size() == 9; })},
        {"a voice clip",
         any(blogs, [](const auto& p) { return p.getSingleAudioAtom() != nullptr; })},
        {"a show inside an activity", any(blogs, [](const auto& p) { return p.isActivityShow(); })},
        {"an official account's post",
         any(blogs, [](const auto& p) { return p.author->role == 1; })},
        {"an open text vote",
         any(votes, [&](const auto& p) { return !p.isImageVote() && open(p); })},
        {"a closed text vote",
         any(votes, [&](const auto& p) { return !p.isImageVote() && !open(p); })},
        {"an open picture vote",
         any(votes, [&](const auto& p) { return p.isImageVote() && open(p); })},
        {"a closed picture vote",
         any(votes, [&](const auto& p) { return p.isImageVote() && !open(p); })},
        {"an activity open to enrol", any(activities,
                                          [](const auto& p) {
                                              // Enrolment is open when none of five things stands
                                              // in the way: the user has joined, the activity has
                                              // started, its enrolment has ended, it is full, or
                                              // it is cancelled. One post must pass all five
                                              // together.
                                              return !p.joined.get().value_or(false) &&
                                                     !p.isActivityStarted() &&
                                                     !p.isActivityEnrollEnd() &&
                                                     !p.isActivityMemeberOverflow() &&
                                                     !p.isActivityCanceled();
                                          })},
        {"a joined activity not yet started", any(activities,
                                                  [](const auto& p) {
                                                      // Starting and cancelling are checked as well as
                                                      // joining, since a joined activity can be in either
                                                      // state and is then drawn differently.
                                                      return p.joined.get().value_or(false) &&
                                                             !p.isActivityStarted() &&
                                                             !p.isActivityCanceled();
                                                  })},
        {"a full activity",
         any(activities, [](const auto& p) { return p.isActivityMemeberOverflow(); })},
        {"an ended activity", any(activities, [](const auto& p) { return p.isActivityEnd(); })},
        {"a cancelled activity",
         any(activities, [](const auto& p) { return p.isActivityCanceled(); })},
        {"an activity with address, description and pictures",
         any(activities,
             [&](const auto& p) {
                 return has(p.address) && has(p.text_content) && !p.getMultiImagesAtom().empty();
             })},
        {"an activity without address, description or pictures",
         any(activities,
             [&](const auto& p) {
                 return !has(p.address) && !has(p.text_content) && p.getMultiImagesAtom().empty();
             })},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.found) << c.name;
    }
    // Fetched by its id, because a notice is read here from the single-post answer and not from a
    // list. It has to come already pinned.
    const auto notice = fetch(8301);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isActivityNotice());
    EXPECT_EQ(notice->to_top, true);
}

// The pictures and clips are the service's own: each address answers with a file that fits
// what every post naming it says of it, also with the thumbnail suffix the client adds. An
// address several posts name is fetched once.
TEST_F(SamplePostsTest, EveryPictureAndClipIsServedAsThePostDescribesIt) {
    // Keyed by address, with the media entries naming it as the value. Each file is downloaded
    // once but compared with every description, so two posts that disagree about one picture can't
    // both pass.
    std::map<std::string, std::vector<std::shared_ptr<QVMediaFile>>> files;
    std::set<std::string> avatars;
    const auto add = [&](const std::shared_ptr<QVMediaFile>& file) { files[file->url.value_or("")].push_back(file); };
    for (int type : {2, 3, 4}) {
        for (const auto& post : everyPostOfKind(type)) {
            for (const auto& file : post->media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
                add(file);
            }
            for (const auto& option :
                 post->options.value_or(std::vector<std::shared_ptr<QVVoteOption>>{})) {
                // Options of a text vote carry no file and are passed over.
                if (option->media_files && option->media_files->url) {
                    add(option->media_files);
                }
            }
            avatars.insert(post->author->icon_url.value_or(""));
        }
    }
    ASSERT_GE(files.size(), 20u);
    // Five tiles a row, room for them all.
    const auto rows = static_cast<double>((files.size() + avatars.size() + 4) / 5);
    // Rows are rounded up: 23 addresses give (23 + 4) / 5 = 5 rows, a sheet 400 points high. Clips
    // are counted although they get no tile, so the sheet may have spare room but is never too
    // short.
    auto sheet = std::make_shared<UIView>(CGRectMake(0, 0, 400, rows * 80));
    int shown = 0;
    // Tiles fill the sheet from the left, then down: tile 7 lands in column 7 % 5 = 2 and row 7 /
    // 5 = 1, at 160, 80. They are 78 points wide on an 80-point step, which leaves a gap of 2. The
    // counter goes up after each tile, avatars included.
    const auto showTile = [&](std::shared_ptr<UIImage> picture) {
        auto tile =
            std::make_shared<UIImageView>(CGRectMake(shown % 5 * 80, shown / 5 * 80, 78, 78));
        tile->setImage(std::move(picture));
        sheet->addSubview(tile);
        ++shown;
    };
    for (const auto& [url, named] : files) {
        ASSERT_TRUE(NetWorkCore::isApiURL(url)) << url;
        // The first entry decides whether the address is treated as a picture or a clip. The loops
        // below then hold the other entries to the same type.
        const bool picture = named.front()->type == "0";
        // Only pictures get the size suffix. The size check further down still expects the
        // dimensions the post gives, so the service must find the file in spite of the suffix and
        // answer at the original size.
        const std::optional<std::string> body = download(url + (picture ? "@800w_600h_100q_1e_1x_1o.jpeg" : ""));
        ASSERT_TRUE(body) << url;
        if (!picture) {
            // The duration is read from a file, so the clip is written out first. The same path is
            // used again for the next clip.
            const auto clip = world.homeRoot() / "clip.amr";
            ASSERT_TRUE(FileManager::writeAtomically(clip, *body));
            const std::optional<double> seconds = AMRFile::duration(clip);
            ASSERT_TRUE(seconds);
            for (const auto& file : named) {
                EXPECT_EQ(file->type, "2") << url;
                // The measured seconds are turned into milliseconds to match the post. An AMR
                // frame lasts 20 ms, so the tolerance of 40 allows two frames: a clip measured at
                // 3.02 s fits a stated 3000.
                EXPECT_NEAR(*seconds * 1000, static_cast<double>(file->duration.value_or(0)), 40) << url;
            }
            continue;
        }
        const auto image = UIImage::imageWithData(std::vector<std::uint8_t>(body->begin(), body->end()));
        ASSERT_TRUE(image) << url;
        for (const auto& file : named) {
            // Dimensions are compared exactly, with a missing width or height read as 0, so a post
            // that leaves one out fails.
            EXPECT_EQ(file->type, "0") << url;
            EXPECT_EQ(image->size().width, file->image_width.value_or(0)) << url;
            EXPECT_EQ(image->size().height, file->image_height.value_or(0)) << url;
        }
        showTile(image);
    }
    for (const std::string& avatar : avatars) {
        const std::optional<std::string> body = download(avatar);
        ASSERT_TRUE(body) << avatar;
        showTile(UIImage::imageWithData(std::vector<std::uint8_t>(body->begin(), body->end())));
    }
    const auto drawn = testing::saveScreenshot(*sheet, "media");
    // Looks the tiles up in the sheet after drawing, so posts' pictures and avatars are both
    // checked for being visible.
    for (const UIImageView* tile : sheet->findViewsOfType<UIImageView>()) {
        EXPECT_TRUE(drawn.shows(*tile));
    }
}

// Likes, votes, enrolments, pins and deletions, sent by the client's own code, answer with the
// codes the cards tell apart and last while the service runs.
TEST_F(SamplePostsTest, ChangesAnswerWithTheCodesTheCardsKnowAndLast) {
    QVDiscoversManager& manager = QVDiscoversManager::sharedInstance();
    // Fetches the post anew for each call, so a repeated like is judged by what the service
    // remembers and not by a flag left on the local object. The callback stores success and code
    // together, and the pair of false and -1 is returned if it never came.
    const auto like = [&](std::int64_t id, bool on) {
        std::optional<std::pair<bool, std::int32_t>> result;
        auto post = fetch(id);
        auto handle = [&](bool success, std::int32_t code) { result = std::pair{success, code}; };
        on ? manager.likePublishAtomFromServer(post, handle)
           : manager.unlikePublishAtomFromServer(post, handle);
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair{false, -1});
    };
    EXPECT_EQ(like(3'000'000'001, true), (std::pair<bool, std::int32_t>{true, 0}));
    EXPECT_EQ(like(3'000'000'001, true), (std::pair<bool, std::int32_t>{false, 1000004}));
    // The second like was refused with its own code and must not be counted: the total is the same
    // 6 as after the first.
    EXPECT_EQ(fetch(3'000'000'001)->like_count.get(), 6);
    EXPECT_TRUE(like(8101, false).first);
    EXPECT_EQ(fetch(8101)->has_me.get(), false);

    struct Request {
        std::string path;
        nlohmann::json body;
        std::int32_t code;  // 200: accepted
    };
    // The order of the rows matters. The first vote on 8201 is accepted and makes the second one
    // fail, and the two enrolments in 7001 work the same way. 200 stands for acceptance, and the
    // other rows expect the code the answer carries. A null body sends no parameters.
    const Request requests[] = {
        {"/vote/8201/vote/", {{"options", {3}}}, 200},
        {"/vote/8201/vote/", {{"options", {1}}}, 2100001},
        {"/vote/8204/vote/", {{"options", {31}}}, 2100003},
        {"/vote/9999/vote/", {{"options", {1}}}, 404},
        {"/activity/7001/apply/", nullptr, 200},
        {"/activity/7001/apply/", nullptr, 2010001},
        {"/activity/7003/apply/", nullptr, 2010002},
        {"/activity/7004/apply/", nullptr, 2010005},
        {"/activity/7005/apply/", nullptr, 2010006},
    };
    for (const Request& r : requests) {
        // One response type serves both votes and enrolments, because just the outcome and the
        // code are looked at.
        const auto answer = call<QVVoteResponse>({.method = HTTPMethod::POST,
                                                  .url = NetWorkCore::urlWithPath(r.path),
                                                  .parameters = r.body,
                                                  .postsTokenExpiry = false});
        EXPECT_EQ(answer.success ? 200 : answer.code, r.code) << r.path;
    }
    const auto voted = fetch(8201);
    EXPECT_EQ(voted->voted.get(), true);
    // The accepted vote is in the count of 9, and the refused second vote for option 1 must have
    // changed nothing. In the same way the 13 joined below include the user once, although two
    // requests were sent.
    EXPECT_EQ(voted->getVoteOption(3)->count, 9);
    const auto enrolled = fetch(7001);
    EXPECT_EQ(enrolled->joined.get(), true);
    EXPECT_EQ(enrolled->joined_count.get(), 13);

    // Turns an operation that reports through a callback into a plain result: it starts it, runs
    // the loop until the callback came, and gives false if it never did.
    const auto run = [&](const std::function<void(QVDiscoversManager::Handle)>& operation) {
        std::optional<bool> result;
        operation([&](bool success) { result = success; });
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    };
    // Pinning works on 8302, a post in the user's own activity, and is read back by a new fetch.
    // Unpinning 8301 fails.
    EXPECT_TRUE(run([&](auto h) { manager.strckPublishAtom(fetch(8302), true, h); }));
    EXPECT_EQ(fetch(8302)->to_top, true);
    EXPECT_FALSE(
        run([&](auto h) { manager.strckPublishAtom(fetch(8301), false, h); }));  // not the user's

    // The post starts with nothing but a share id, as when a share link is opened, and the manager
    // has to fill in the rest.
    auto shared = std::make_shared<QVPublishAtom>();
    shared->share_uuid = "5b8e4c1a-0d7f-4e55-9a3e-west-lake";
    bool opened = false;
    manager.updatePublishAtom(
        shared, GlobalData::sharedInstance().user(), [&](const auto&) { opened = true; },
        [&](auto, const auto&) { opened = true; });
    ASSERT_TRUE(world.runUntil([&] { return opened; }));
    EXPECT_EQ(shared->id, 7001);

    EXPECT_FALSE(run(
        [&](auto h) { manager.deletePublishAtomFromServer(fetch(8101), h); }));  // someone else's
    // Kept from before the deletion: afterwards a fetch gives null, and the repeated deletion
    // below still needs a post to name.
    const auto nine = fetch(8102);
    EXPECT_TRUE(run([&](auto h) { manager.deletePublishAtomFromServer(nine, h); }));
    EXPECT_FALSE(fetch(8102));
    EXPECT_TRUE(run([&](auto h) { manager.deletePublishAtomFromServer(nine, h); }));  // gone: 404
    // An activity is deleted through its own operation. The two list checks that follow make sure
    // a deleted post is gone from its list as well as from the single-post address.
    EXPECT_TRUE(
        run([&](auto h) { manager.deleteActivityAtomFromServer(fetch(3'000'000'701), h); }));
    EXPECT_FALSE(ids(everyPostOfKind(4)).contains(3'000'000'701));
    EXPECT_FALSE(ids(everyPostOfKind(2)).contains(8102));
}

// New posts through the send queue: a blog leads the shows, with its uploaded picture served
// where the post says; a notice goes only into the user's own activity, a post only into one
// the user made or joined; an empty post, or one naming a file that was never uploaded, is
// refused.
TEST_F(SamplePostsTest, NewPostsLeadTheirListsAndOnlyWhereTheUserMayWrite) {
    struct Case {
        const char* name;
        std::int32_t type;
        std::optional<std::int64_t> parent;
        std::string text;
        bool foreignPicture;
        bool created;
        // Defaulted, so the rows without a local file can leave it out.
        bool localPicture = false;
    };
    // The bytes are kept for the whole test, because the downloaded picture is compared with them
    // at the end.
    const std::optional<SampleMedia::File> photo = SampleMedia::make("scene-100-800x600.jpg");
    ASSERT_TRUE(photo);
    const auto photoFile = AppContext::current().home().documents() / "Camera_Cache" / "new-post.jpg";
    std::filesystem::create_directories(photoFile.parent_path());
    ASSERT_TRUE(FileManager::writeAtomically(photoFile, photo->bytes));
    // Each accepted row is looked up at the top of its list straight away, before the next one is
    // sent. The parents cover the three relations a user can have to an activity: 3000000701 is
    // the user's own, 7002 is joined, 7001 is neither. The rows with empty text show that a
    // picture alone makes a post, while neither text nor picture does not.
    const Case cases[] = {
        {"a blog", QVPublishAtom::kTypeBlog, std::nullopt, "新的动态", false, true},
        {"a blog with a picture", QVPublishAtom::kTypeBlog, std::nullopt, "", false, true, true},
        {"a notice in the user's activity", QVPublishAtom::kTypeActivityNotice, 3'000'000'701, "集合改到八点", false, true},
        {"a post in a joined activity", QVPublishAtom::kTypeBlog, 7002, "我也来了", false, true},
        {"a notice in someone else's activity", QVPublishAtom::kTypeActivityNotice, 7002, "公告", false, false},
        {"a post in an activity not joined", QVPublishAtom::kTypeBlog, 7001, "路过", false, false},
        {"a notice outside any activity", QVPublishAtom::kTypeActivityNotice, std::nullopt, "公告", false, false},
        {"nothing", QVPublishAtom::kTypeBlog, std::nullopt, "", false, false},
        {"a picture never uploaded", QVPublishAtom::kTypeBlog, std::nullopt, "看图", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto post = std::make_shared<QVPublishAtom>();
        post->id = 1;
        post->type = c.type;
        post->text_content = c.text;
        post->publishState.set(1);
        if (c.parent) {
            // The parent needs no more than its id to say where the post belongs.
            post->parent = fromJsonText<QVPublishAtom>(R"({"id": )" + std::to_string(*c.parent) + "}");
        }
        if (c.foreignPicture) {
            // This picture already has an address, and not one the service gave out, so the post
            // has to be refused.
            auto picture = fromJsonText<QVMediaFile>(R"({"type": "0", "url": "https://example.com/a.jpg"})");
            post->media_files = std::vector{picture};
        }
        if (c.localPicture) {
            // Has a local file but no uploaded address yet. The queue must upload it before it
            // creates the post, or there would be nothing to download below.
            post->media_files = std::vector{QVMediaFile::generateImageMediaFromLocalFileWithOutHandle(photoFile.string())};
        }
        QVPublishManager::sharedInstance().publish(post);
        ASSERT_TRUE(world.runUntil([&] { return post->publishState.get() != 1; }));
        // A refused post has no list to look in, so the remaining checks are skipped for it.
        if (!c.created) {
            EXPECT_EQ(post->publishState.get(), 2) << "refused: it waits in the outbox";
            continue;
        }
        // Also shows that the id of 1 set above was replaced by the service's.
        EXPECT_GT(post->id, 4'294'967'624) << "a new id, past every other";
        // A post inside an activity is looked for among that activity's posts, any other in the
        // general list of blogs.
        const std::string list = c.parent ? "/activity/" + std::to_string(*c.parent) + "/related/?page_size=8"
                                          : "/publish/?type=2&page_size=8";
        const auto first = get<QVPublishAtomListResponse>(list);
        ASSERT_TRUE(first && !first->data.empty());
        const QVPublishAtom& top = *first->data.front();
        EXPECT_EQ(top.id, post->id) << "at the top of its list";
        EXPECT_EQ(top.author->id, testing::kSampleUser);
        EXPECT_EQ(top.text_content, c.text);
        // Three outcomes: a notice is pinned from the start, a post inside an activity carries the
        // flag as false, and a post outside any activity has no flag at all.
        EXPECT_EQ(top.to_top, c.type == QVPublishAtom::kTypeActivityNotice ? std::optional(true)
                                                                          : (c.parent ? std::optional(false) : std::nullopt));
        if (c.localPicture) {
            const std::vector<std::shared_ptr<QVMediaFile>> pictures = top.getMultiImagesAtom();
            ASSERT_EQ(pictures.size(), 1u);
            const std::string url = pictures[0]->url.value_or("");
            // Compared byte for byte, so the service may not recompress or resize what was
            // uploaded, with or without a size suffix.
            EXPECT_EQ(download(url), photo->bytes) << url;
            EXPECT_EQ(download(url + "@600w_600h_100q_1e_1x_1o.jpeg"), photo->bytes) << "a size request gets the picture";
        }
    }
}

// New activities and votes through the send queue lead the user's own lists; an activity
// without an address, or a vote with one option, is refused.
TEST_F(SamplePostsTest, NewActivitiesAndVotesLeadTheUsersLists) {
    // Passing no address builds the activity that must be refused, with the other fields
    // unchanged, so the address alone accounts for the refusal. A latitude without a longitude is
    // sent in both.
    const auto activity = [](std::optional<std::string> address) {
        auto post = std::make_shared<QVPublishAtom>();
        post->type = QVPublishAtom::kTypeActivity;
        post->title = "周末爬山";
        post->address = std::move(address);
        post->text_content = "一起去";
        post->start_time = "2030-03-20T10:47:00Z";
        post->end_time = "2030-03-21T10:47:00Z";
        post->loc_latitude = 39.99;
        return post;
    };
    // Takes the names by value so that they can be moved into the options. One name builds the
    // vote that must be refused, two the one that is accepted.
    const auto vote = [](std::vector<std::string> names) {
        auto post = std::make_shared<QVPublishAtom>();
        post->type = QVPublishAtom::kTypeVote;
        post->vote_type = 0;
        post->title = "周末去哪";
        post->text_content = "选一个";
        post->end_time = "2030-03-27T10:47:00Z";
        std::vector<std::shared_ptr<QVVoteOption>> options;
        for (std::string& name : names) {
            options.push_back(std::make_shared<QVVoteOption>());
            options.back()->name = std::move(name);
        }
        post->options = std::move(options);
        return post;
    };
    struct Case {
        const char* name;
        std::shared_ptr<QVPublishAtom> post;
        const char* list;
    };
    // A null list marks a post that must be refused. The accepted ones are looked for in the
    // user's own lists.
    const Case cases[] = {
        {"an activity", activity("香山公园"), "/activity/user/?page_size=8"},
        {"an activity without an address", activity(std::nullopt), nullptr},
        {"a vote", vote({"爬山", "看电影"}), "/vote/user/?page_size=8"},
        {"a vote of one option", vote({"爬山"}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<QVPublishAtom>& post = c.post;
        post->id = 1;
        post->publishState.set(1);
        QVPublishManager::sharedInstance().publish(post);
        ASSERT_TRUE(world.runUntil([&] { return post->publishState.get() != 1; }));
        if (!c.list) {
            EXPECT_EQ(post->publishState.get(), 2) << "refused: it waits in the outbox";
            continue;
        }
        const auto first = get<QVPublishAtomListResponse>(c.list);
        ASSERT_TRUE(first && !first->data.empty());
        const QVPublishAtom& top = *first->data.front();
        EXPECT_EQ(top.id, post->id);
        EXPECT_EQ(top.title, post->title);
        EXPECT_EQ(top.type, post->type);
        // The second option is checked by its place, so the service has to keep the order in which
        // the options were sent.
        if (top.type == QVPublishAtom::kTypeVote) {
            ASSERT_TRUE(top.options && top.options->size() == 2);
            EXPECT_EQ((*top.options)[1]->name, "看电影");
        } else {
            EXPECT_EQ(top.address, "香山公园");
            // Whoever makes an activity counts as having joined it, without enrolling.
            EXPECT_EQ(top.joined.get(), true);
        }
    }
}

// Each kind of post as its editor fills it goes out through the app's own request builder, and
// another account reads it back as sent: an activity's limit and place (sent as decimal text)
// among the rest, and every activity with the fields its page needs, max_count 0 for no limit.
TEST_F(SamplePostsTest, EveryKindOfPostReadsBackToAnotherAccountAsTheEditorSentIt) {
    // A second account reads the posts back, so what is compared is what others are shown and not
    // something the service tells the author alone.
    const Account reader = signUp(service, "13700137010");
    const std::optional<SampleMedia::File> photo = SampleMedia::make("scene-100-800x600.jpg");
    ASSERT_TRUE(photo);
    // The name becomes the file name, so a vote's pictures need different names or the second
    // would overwrite the first on disk. The bytes are the same for all, and the caption is
    // optional because a blog's picture has none.
    const auto picture = [&](const std::string& name, std::optional<std::string> caption = std::nullopt) {
        const auto file = AppContext::current().home().documents() / "Camera_Cache" / (name + ".jpg");
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(FileManager::writeAtomically(file, photo->bytes));
        auto made = QVMediaFile::generateImageMediaFromLocalFileWithOutHandle(file.string());
        made->file_description = std::move(caption);
        return made;
    };
    // Approval goes with the limit: an activity with one asks for it and the unlimited one
    // doesn't, so both settings make the round trip.
    const auto activity = [](std::int32_t limit, std::optional<double> latitude, std::optional<double> longitude) {
        auto post = editorActivity(limit, limit > 0);
        post->loc_latitude = latitude;
        post->loc_longitude = longitude;
        return post;
    };
    const auto vote = [&](std::int32_t kind, std::optional<std::int64_t> parent) {
        auto post = std::make_shared<QVPublishAtom>();
        post->type = QVPublishAtom::kTypeVote;
        post->vote_type = kind;
        post->title = "周末去哪";
        post->text_content = "选一个";
        post->end_time = "2030-03-27T10:47:00Z";
        std::vector<std::shared_ptr<QVVoteOption>> options;
        for (const char* name : {"爬山", "看电影"}) {
            options.push_back(std::make_shared<QVVoteOption>());
            // In a picture vote the option's text travels as the caption of its file. In a text
            // vote it is the option's name.
            if (kind == 1) {
                options.back()->media_files = picture(name, std::string(name));
            } else {
                options.back()->name = name;
            }
        }
        post->options = std::move(options);
        if (parent) {
            post->parent = fromJsonText<QVPublishAtom>(R"({"id": )" + std::to_string(*parent) + "}");
            // True here and false for the posts built by the next helper, so both values are sent
            // for something inside an activity.
            post->allow_joiner = true;
        }
        return post;
    };
    const auto blog = [&](std::int32_t type, std::optional<std::int64_t> parent, bool withPicture) {
        auto post = std::make_shared<QVPublishAtom>();
        post->type = type;
        post->uuid = NSUUID().UUIDString();
        post->text_content = "集合改到八点";
        if (parent) {
            post->parent = fromJsonText<QVPublishAtom>(R"({"id": )" + std::to_string(*parent) + "}");
            post->allow_joiner = false;
        }
        if (withPicture) {
            post->media_files = std::vector{picture("blog")};
        }
        return post;
    };
    struct Case {
        const char* name;
        std::shared_ptr<QVPublishAtom> post;
    };
    // The coordinates cover three cases: none at all, values narrowed to float, whose digits no
    // longer end where 39.9042 does, and negative ones. Sent as decimal text they must come back
    // equal, so rounding or a lost sign would show.
    const Case cases[] = {
        {"an activity without a limit or a place", activity(0, std::nullopt, std::nullopt)},
        {"an activity for 5 at a place", activity(5, static_cast<float>(39.9042), static_cast<float>(116.407396))},
        {"an activity south and west", activity(120, -33.8688, -151.2093)},
        {"a vote of texts", vote(0, std::nullopt)},
        {"a vote of pictures", vote(1, std::nullopt)},
        {"a vote inside a joined activity", vote(0, 7002)},
        {"a blog with a picture", blog(QVPublishAtom::kTypeBlog, std::nullopt, true)},
        {"a post inside a joined activity", blog(QVPublishAtom::kTypeBlog, 7002, false)},
        {"a notice in the user's activity", blog(QVPublishAtom::kTypeActivityNotice, 3'000'000'701, false)},
    };
    // What the builder writes of a post, but the ids the service gives a vote's pictures.
    const auto body = [](const QVPublishAtom& post) {
        // Both the post sent and the post read go through the same builder, so they are compared
        // in one form however the service words its answer. The ids of a vote's pictures are taken
        // out first because they exist only on the service's side.
        nlohmann::json written = QVPublicTask::creationBody(post);
        if (written.contains("options")) {
            for (nlohmann::json& option : written["options"]) {
                if (option.contains("media_files")) {
                    option["media_files"].erase("id");
                }
            }
        }
        return written;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the bodies are built: publishing replaces the id used in the address
        // below, and whatever the queue fills in while sending belongs in the comparison.
        ASSERT_TRUE(publish(c.post)) << "refused";
        const nlohmann::json answered = data(service, "/publish/" + std::to_string(c.post->id) + "/", reader.token);
        const std::shared_ptr<QVPublishAtom> read = fromJson<QVPublishAtom>(answered);
        ASSERT_TRUE(read) << answered.dump();
        const nlohmann::json sent = body(*c.post);
        const nlohmann::json readBack = body(*read);
        // Runs over the keys that were sent, so the post read back may hold more. A key it lacks
        // reads as null and fails against any value that isn't null itself.
        for (const auto& [key, value] : sent.items()) {
            EXPECT_EQ(readBack.value(key, nlohmann::json()), value) << key;
        }
        if (c.post->type == QVPublishAtom::kTypeActivity) {
            // The fields without which the activity's page shows its cover alone.
            EXPECT_TRUE(read->title && read->status.get() && read->author && read->text_content && read->create_time &&
                        read->activityDetails.get().deadline && read->start_time && read->max_count && read->address)
                << answered.dump();
            // Looks at the raw answer. With the fallback of -1, an unlimited activity passes only
            // if the service writes out max_count as 0 and doesn't leave it away.
            EXPECT_EQ(answered.value("max_count", -1), c.post->max_count.value_or(-1));
        }
    }
}

// A limit set in the editor holds: the activity fills, and neither an enrolment nor an approval
// takes one more.
TEST_F(SamplePostsTest, AnActivityFullAtItsLimitTakesNobodyMore) {
    // Makes an activity for two people and gives its id as text, ready for the paths below. The
    // approval flag chooses between direct enrolment and applications.
    const auto made = [&](bool approving) {
        const auto post = editorActivity(2, approving);
        EXPECT_TRUE(publish(post));
        return std::to_string(post->id);
    };
    const Account first = signUp(service, "13700137011");
    const Account second = signUp(service, "13700137012");
    const auto code = [&](const Account& who, HTTPMethod method, const std::string& path, const nlohmann::json& body) {
        // Reads the code from the answer's meta part, since a refusal is an expected result here.
        // A missing code reads as 0, which matches neither 200 nor a refusal.
        return ask(service, method, path, body, who.token).first["meta"].value("code", 0);
    };

    const std::string open = made(false);
    // The author already takes one of the two places, so the first account fills the activity and
    // the second is turned away: 1 + 1 = 2.
    EXPECT_EQ(code(first, HTTPMethod::POST, "/activity/" + open + "/apply/", nlohmann::json::object()), 200);
    EXPECT_EQ(code(second, HTTPMethod::POST, "/activity/" + open + "/apply/", nlohmann::json::object()), 2010002);
    const nlohmann::json full = data(service, "/publish/" + open + "/", second.token);
    // The refused enrolment must not be counted, and the limit must still be the one the editor
    // set.
    EXPECT_EQ(full.value("joined_count", 0), 2);
    EXPECT_EQ(full.value("max_count", 0), 2);

    const std::string approving = made(true);
    // Both accounts may apply while the activity waits for approval, as an application takes no
    // place yet. The ids are kept in order, because the approvals below depend on which comes
    // first.
    std::vector<std::int64_t> applications;
    for (const Account* who : {&first, &second}) {
        const auto answer =
            ask(service, HTTPMethod::POST, "/activity/" + approving + "/apply/check/", {{"comment", "想来"}}, who->token);
        applications.push_back(answer.first["data"].value("id", std::int64_t{0}));
    }
    // Approvals are sent as the sample user, who made the activity, and not as one of the
    // applicants.
    const std::string sampleToken = sampleSignIn();
    const auto approve = [&](std::int64_t application) {
        return ask(service, HTTPMethod::PUT, "/activity/alert/" + std::to_string(application) + "/",
                   nlohmann::json::object(), sampleToken)
            .first["meta"]
            .value("code", 0);
    };
    // The order decides the result: the first approval fills the last place, so the second must be
    // refused with the same code as a direct enrolment in a full activity.
    EXPECT_EQ(approve(applications[0]), 200);
    EXPECT_EQ(approve(applications[1]), 2010002);
    // The fallback is true, so an answer without the field fails instead of passing as not joined.
    EXPECT_EQ(data(service, "/publish/" + approving + "/", second.token).value("joined", true), false);
}

}  // namespace
}  // namespace quelto
