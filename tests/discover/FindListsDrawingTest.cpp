// The discover lists drawn as a person sees them (written when QUELTO_SCREENSHOTS names a
// folder): the activities as summaries, the votes of text and of pictures, and the shows with
// pictures, a voice clip, a post inside an activity and the banner of a post whose send failed;
// and another user's empty list of votes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DiscoverListFixture.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/QVFileCache.h"
#include "discover/FindActivityViewController.h"
#include "discover/FindPersonalVoteViewController.h"
#include "discover/FindShowViewController.h"
#include "discover/FindVoteViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "ui/Bitmap.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Hills under a sky with a sun, in a tone of its own.
Bitmap hillsPicture(int width, int height, int tone) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.pixel(x, y);
            // The ridge is a sine wave around 0.6 of the height, swinging 0.15 either way: in a
            // picture 300 high it stays between y = 135 and y = 225. The tone shifts the wave, so
            // pictures differ in outline as well as in colour.
            const double ridge = height * (0.6 + 0.15 * std::sin(x * 5.0 / width + tone));
            // In a 400 by 300 picture the sun is centred at (100, 90) with a radius of 33. Its
            // lowest point, 123, stays above the highest possible ridge, 135, so testing the sun
            // first never cuts into a hill.
            const bool sun = std::hypot(x - width * 0.25, y - height * 0.3) < height * 0.11;
            if (sun) {
                pixel[0] = 250, pixel[1] = 190, pixel[2] = 70;
            } else if (y > ridge) {
                // The tones passed in are 0 to 3, which give a red of 60 to 165. A tone of 6 would
                // give 270 and no longer fit the byte.
                pixel[0] = static_cast<std::uint8_t>(60 + 35 * tone), pixel[1] = 150, pixel[2] = 80;
            } else {
                pixel[0] = 120, pixel[1] = static_cast<std::uint8_t>(170 + 60 * y / height),
                pixel[2] = static_cast<std::uint8_t>(240 - 20 * tone);
            }
            pixel[3] = 255;
        }
    }
    return picture;
}

// The helpers below return posts as JSON, and drawList serves them through the fake server, so a
// list receives them as the answer to its own request and not as ready-made objects.
class FindListsDrawingTest : public testing::DiscoverListTest {
protected:
    // Drawn with the string table's texts, and pictures already in the downloader's cache.
    // The lists draw their own bar, as under the main screen, which hides the stack's.
    FindListsDrawingTest() {
        // The check on the empty list looks for a sentence that no post contains, so it can only
        // be found when the table gives texts instead of keys.
        LocalizedStringTable::current().setShowsKeys(false);
        shown.stack->setNavigationBarHidden(true, false);
    }

    // Besides returning the JSON, this stores the pixels in the image cache. The address is built
    // from the id, so each picture needs an id of its own: the activities use 101 and 103, the
    // picture vote 350 to 352, the show 61 to 63.
    nlohmann::json picture(std::int64_t id) {
        nlohmann::json file = {{"id", id},
                               {"type", "0"},
                               {"url", "https://img.quelto.test/p" + std::to_string(id) + ".jpg"},
                               {"image_width", 800},
                               {"image_height", 600}};
        // The same JSON is parsed into a media file so that the cache key comes from the file
        // cache's own rule for thumbnails and isn't spelled out here.
        const auto media = fromJson<QVMediaFile>(file);
        // The pixels are half the declared 800 by 600, keeping the 4:3 shape. The remainder keeps
        // the tone within 0 to 3: ids 61, 62 and 63 get tones 1, 2 and 3.
        const Bitmap pixels = hillsPicture(400, 300, static_cast<int>(id % 4));
        const std::optional<std::string> key =
            QVFileCache::sharedInstance().getThumbnailURLForPublish(*media);
        WebImageManager::sharedInstance().saveImageToCache(
            std::make_shared<UIImage>(pixels), ImageCodec::encodeJPEG(pixels, 0.9), *key);
        return file;
    }

    // Offsets count from the test world's clock, so "in 24 hours" doesn't depend on the machine's
    // time.
    std::string fromNow(std::chrono::seconds offset) {
        return IOS8601::toIOS8601String(world.clock().now() + offset);
    }

    nlohmann::json post(std::int64_t id, std::int32_t type, const std::string& title,
                        const std::string& text, const std::string& author) {
        // The author's id is 7 + id, so post 1 is by user 8 and post 3 by user 10. Posts that
        // share a nickname still have different authors.
        return {{"id", id},
                {"type", type},
                {"title", title},
                {"text_content", text},
                {"create_time", fromNow(-3h)},
                {"like_count", 12},
                {"comment_count", 3},
                {"author", {{"id", 7 + id}, {"nickname", author}}}};
    }

    nlohmann::json activity(std::int64_t id, const std::string& title, const std::string& address,
                            int joined, bool withPicture) {
        nlohmann::json atom = post(id, QVPublishAtom::kTypeActivity, title, "一起去玩吧", "小林");
        // The deadline (24 hours), the start (48) and the end (54) all lie ahead, in that order.
        atom["start_time"] = fromNow(48h);
        atom["end_time"] = fromNow(54h);
        atom["deadline"] = fromNow(24h);
        atom["address"] = address;
        atom["joined_count"] = joined;
        atom["max_count"] = 30;
        atom["status"] = 0;
        if (withPicture) {
            atom["media_files"] = {picture(100 + id)};
        }
        return atom;
    }

    nlohmann::json vote(std::int64_t id, bool pictures) {
        nlohmann::json atom =
            post(id, QVPublishAtom::kTypeVote, pictures ? "哪张照片最好看？" : "周末去哪儿玩？",
                 "大家投票决定这个周末的活动", "阿美");
        atom["end_time"] = fromNow(24h);
        atom["vote_type"] = pictures ? 1 : 0;
        atom["voted"] = false;
        const char* names[] = {"爬山", "看电影，然后去吃火锅", "在家睡觉"};
        nlohmann::json options = nlohmann::json::array();
        for (int i = 0; i < 3; ++i) {
            // Vote 4 gets options 40 to 42 and vote 5 gets 50 to 52, so option ids don't collide
            // between the two. The counts are 1, 3 and 5.
            nlohmann::json option = {{"id", id * 10 + i}, {"name", names[i]}, {"count", 2 * i + 1}};
            if (pictures) {
                // An option carries one file object here, while a post's "media_files" is an
                // array.
                option["media_files"] = picture(300 + id * 10 + i);
            }
            options.push_back(option);
        }
        atom["options"] = options;
        return atom;
    }

    // The list of `posts` drawn, showing `text`.
    template <class List>
    void drawList(const std::vector<nlohmann::json>& posts, const std::string& name, const std::string& text,
                  std::shared_ptr<List> list = std::make_shared<List>()) {
        // The answer must be in place before the list opens, because opening it is what sends the
        // request. Each call replaces the answer of the call before.
        server.route(
            "GET", "/publish/",
            testing::FakeResponse::json(testing::discoverPageAnswer(posts, "", posts.size())));
        open(list);
        waitForPage(*list);
        world.loop().pump();
        // For the shows this is 3 although a failed post is waiting too: the banner is not an item
        // of the list.
        EXPECT_EQ(list->atomArray->count(), posts.size());
        EXPECT_TRUE(testing::saveScreenshot(*shown.window, name).showsText(text)) << name;
        // The stack goes back to its root so that the next list opens from the same starting
        // point.
        shown.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
};

TEST_F(FindListsDrawingTest, ActivitiesVotesAndShows) {
    drawList<FindActivityViewController>(
        {activity(1, "周六一起去香山看红叶", "北京市海淀区香山公园东门", 12, true),
         activity(2, "奥森公园夜跑，10公里", "奥林匹克森林公园南门", 5, false),
         activity(3, "桌游之夜", "三里屯SOHO 5号楼", 8, true)},
        "activities", "奥森公园夜跑，10公里");

    drawList<FindVoteViewController>({vote(4, false), vote(5, true)}, "votes", "看电影，然后去吃火锅");

    nlohmann::json pictures = post(
        6, QVPublishAtom::kTypeBlog, "",
        "周末和朋友们一起去香山看红叶，天气特别好，山上的枫叶已经红透了。We hiked for three hours "
        "and took lots of photos! 路上遇到很多同样来看红叶的人，大家都很开心。",
        "小林");
    // The three pictures are stored in the cache as this line runs, before the list that draws
    // them opens.
    pictures["media_files"] = {picture(61), picture(62), picture(63)};
    nlohmann::json voice = post(7, QVPublishAtom::kTypeBlog, "", "听听山顶的风声", "阿美");
    voice["media_files"] = {{{"id", 71},
                             {"type", "2"},
                             {"url", "https://voice.quelto.test/v.amr"},
                             {"duration", 12000}}};
    nlohmann::json inActivity =
        post(8, QVPublishAtom::kTypeBlog, "", "大家都到齐了，出发！", "大刘");
    inActivity["parent"] = {
        {"id", 1}, {"type", QVPublishAtom::kTypeActivity}, {"title", "周六一起去香山看红叶"}};

    auto failed = std::make_shared<QVPublishAtom>();
    failed->id = 1700000001;
    failed->type = QVPublishAtom::kTypeBlog;
    failed->publishState.set(2);
    // This array belongs to a shared manager, so the post is added only after the activities and
    // votes were drawn and before the shows open.
    QVPublishManager::sharedInstance().getPublishArray().addObject(failed);
    drawList<FindShowViewController>({pictures, voice, inActivity}, "shows", "周末和朋友们一起去香山看红叶");

    // The user has to be set before the list opens, so the list is made here instead of by
    // drawList's default argument.
    auto empty = std::make_shared<FindPersonalVoteViewController>();
    empty->setUser(testing::userWithID(testing::kOtherUserID));
    drawList<FindPersonalVoteViewController>({}, "another users votes, none", "TA还没有发起投票", empty);
}

}  // namespace
}  // namespace quelto
