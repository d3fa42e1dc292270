// The feed's cards drawn as a person sees them (also written when QUELTO_SCREENSHOTS names a
// folder): a text cut and expanded, pictures, the activity strip, a comment row, and whole
// rows, one of a post whose send failed; a reused row drawn as a row made for its post. Each
// drawing shows the texts and pictures of its post where the card lays them out.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "comments/QVComment.h"
#include "core/GlobalData.h"
#include "feed/FeedCellFactory.h"
#include "feed/FeedPosts.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVCellCard.h"
#include "feed/QVCommentCellCard.h"
#include "feed/QVImageAtomView.h"
#include "feed/QVImageCard.h"
#include "feed/QVImageOptionView.h"
#include "feed/QVTextCard.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVVoteOption.h"
#include "support/Screenshots.h"
#include "support/SignedInUser.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/Bitmap.h"
#include "ui/ImageCodec.h"
#include "ui/UIImageView.h"
#include "ui/ViewRenderer.h"

namespace quelto {
namespace {

using testing::kFeedCardWidth;
using testing::kFeedTableWidth;

// The sun of the test landscapes.
const UIColor kSun = UIColor::fromRGB(250, 200, 60);

// Chinese, English, a link and a phone number are mixed so that wrapping and highlighting are both
// drawn. The text test expects six lines of it when expanded, so a change to its length changes
// that number.
const std::string kLongText =
    "周末和朋友们一起去香山看红叶，天气特别好，山上的枫叶已经红透了。"
    "We hiked for three hours and took lots of photos! 路上遇到很多同样来看红叶的人，"
    "大家都很开心。详情见 https://quelto.cn/p/1024 ，想一起去的打 13812345678。";

// A small landscape: sky over hills with a sun, in a tone of its own.
Bitmap scene(int width, int height, int tone) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.pixel(x, y);
            // The hills run between 0.50 and 0.74 of the height: from 150 to 222 in a picture 300
            // high. The wave covers 6 radians across the width, and tone shifts it sideways.
            const double hill = height * (0.62 + 0.12 * std::sin(x * 6.0 / width + tone));
            // In a 400 by 300 picture the sun is centred at (288, 84) with a radius of 36. It ends
            // at y 120, above the highest hill at 150, so it stays whole in every tone.
            const bool sun = std::hypot(x - width * 0.72, y - height * 0.28) < height * 0.12;
            if (sun) {
                // These are the values of kSun, which the tests look for in the drawings. Change
                // both together.
                pixel[0] = 250, pixel[1] = 200, pixel[2] = 60;
            } else if (y > hill) {
                // Red here and blue in the sky depend on tone and are stored in a byte. Tones from
                // 0 to 9 stay in range, with blue falling from 235 to 10; a tone of 10 would take
                // it below zero.
                pixel[0] = 40 + 20 * tone, pixel[1] = 140, pixel[2] = 70;
            } else {
                pixel[0] = 110, pixel[1] = static_cast<std::uint8_t>(160 + 60 * y / height), pixel[2] = 235 - 25 * tone;
            }
            pixel[3] = 255;
        }
    }
    return picture;
}

// A test prepares its post first, with local pictures and state, and then calls row, which
// measures the post and lays out a cell for it. Because row reads the post at that moment, a state
// set beforehand is part of the result.
class FeedCardsDrawingTest : public testing::WorldTest {
protected:
    // Drawn as the user reads it: with the string table's texts, not its keys.
    FeedCardsDrawingTest() { LocalizedStringTable::current().setShowsKeys(false); }

    // A picture shown from a local copy in the app home, without any download.
    void makeLocal(QVMediaFile& picture, int tone) {
        // The name holds the tone alone, so pictures of the same tone share one file and it is
        // encoded once.
        const auto file = world.homeRoot() / "Documents" / ("scene" + std::to_string(tone) + ".jpg");
        if (!std::filesystem::exists(file)) {
            // JPEG does not keep exact colours, which is why the tests count pixels near the sun's
            // colour instead of equal to it.
            testing::writeFile(file, ImageCodec::encodeJPEG(scene(400, 300, tone), 0.9));
        }
        picture.localURL = file.string();
    }

    std::shared_ptr<QVPublishAtom> withLocalPictures(std::shared_ptr<QVPublishAtom> post) {
        int tone = 0;
        for (const auto& picture : post->getMultiImagesAtom()) {
            // Tones go up from 0 in page order, so the pictures of one post can be told apart.
            makeLocal(*picture, tone++);
        }
        return post;
    }

    std::shared_ptr<QVPublishAtom> postWithLocalPictures(const std::string& text, int pictures, bool voice) {
        return withLocalPictures(testing::feedPost(text, pictures, voice));
    }

    std::shared_ptr<QVCellCard> row(const std::shared_ptr<QVPublishAtom>& post) {
        const double height = QVCellCard::computePublicAtomHeight(*post, AtomHeightParam{kFeedTableWidth, true});
        // The height is stored in the post, as a list would have it before showing the row, and
        // the cell's frame uses the same value.
        post->cellHeight = static_cast<float>(height);
        auto cell = FeedCellFactory::make(*post);
        cell->setFrame(CGRectMake(0, 0, kFeedTableWidth, height));
        // The width must be known before the post is set, as setPublicAtomID lays the cards out by
        // it.
        cell->setTableViewWidth(kFeedTableWidth);
        cell->setPublicAtomID(post);
        cell->layoutIfNeeded();
        return cell;
    }
};

TEST_F(FeedCardsDrawingTest, ATextCutToThreeLinesAndExpanded) {
    for (const bool expanded : {false, true}) {
        auto post = testing::feedPost(kLongText);
        post->showAll = expanded;
        auto card = std::make_shared<QVTextCard>();
        card->setLimitLine(true);
        // Two different measures: the detail height for the whole text and the card height for the
        // text cut short. A card framed with the wrong one would clip the text or leave a gap
        // under it.
        const double height = expanded ? QVTextCard::getCardDetailHeight(*post, kFeedCardWidth, true)
                                       : QVTextCard::getCardHeight(*post, kFeedCardWidth, true);
        card->setFrame(CGRectMake(0, 0, kFeedCardWidth, height));
        card->setBackgroundColor(UIColor::whiteColor());
        card->update(post);
        card->layoutIfNeeded();
        EXPECT_EQ(card->textLable()->visibleLines().size(), expanded ? 6u : 3u);
        const auto drawn = testing::saveScreenshot(*card, expanded ? "expanded" : "cut");
        EXPECT_TRUE(drawn.shows(*card->textLable()));
    }
}

TEST_F(FeedCardsDrawingTest, PicturesWithTheirPageDots) {
    auto post = postWithLocalPictures("", 3, false);
    auto card = std::make_shared<QVImageCard>(CGRectMake(0, 0, kFeedCardWidth, 198));
    card->update(post);
    // The picture is already there right after update, with no pump of the loop, since it comes
    // from a local file.
    ASSERT_NE(card->pageView(0)->image(), nullptr);
    EXPECT_EQ(card->pageView(0)->image()->size(), CGSizeMake(400, 300));
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        if (page == 1) {
            // One card width to the right is the second page. Its picture is checked after the
            // drag, when the page has been reached.
            ASSERT_TRUE(card->imageScrollView()->dragTo(CGPointMake(kFeedCardWidth, 0)));
            EXPECT_EQ(card->pageView(1)->image()->size(), CGSizeMake(400, 300));
        }
        const auto drawn = testing::saveScreenshot(*card, page == 0 ? "first-page" : "second-page");
        const CGRect picture = drawn.frameOf(*card->pageView(page));
        // The frame is measured in the drawing, not in the scroll view. After the drag the second
        // page must therefore lie at the left edge just as the first did.
        EXPECT_NEAR(CGRectGetMinX(picture), 0, 1);
        EXPECT_TRUE(drawn.shows(*card->pageView(page)));
        // More than 100 pixels of the sun's colour show that the scene itself was drawn; a blank
        // page would have the right frame as well.
        EXPECT_GT(drawn.pixelsNear(kSun, picture), 100);
    }
}

TEST_F(FeedCardsDrawingTest, TheActivityStrip) {
    auto post = testing::feedPost("好美");
    testing::putInActivity(*post, "周末一起去香山看红叶");
    auto strip = std::make_shared<QVActivityShowTitleCard>(CGRectMake(0, 0, kFeedCardWidth, 25));
    strip->update(post);
    EXPECT_TRUE(testing::saveScreenshot(*strip, "strip").showsText("周末一起去香山看红叶"));
}

TEST_F(FeedCardsDrawingTest, ACommentRowReplyingWithTextAndVoice) {
    auto comment = std::make_shared<QVComment>();
    comment->id = 1;
    comment->author = std::make_shared<QVUser>();
    comment->author->id = 5;
    comment->author->nickname = "小明";
    comment->create_time = "2015-03-19T21:30:00";
    comment->text = "同意！下次活动记得叫上我，我可以开车带大家一起去。";
    comment->parent = std::make_shared<QVComment>();
    comment->parent->author = std::make_shared<QVUser>();
    // A nickname is all the parent's author needs for the reply line.
    comment->parent->author->nickname = "小红";
    auto clip = std::make_shared<QVMediaFile>();
    clip->id = 2;
    clip->type = "2";
    clip->duration = 18000;
    comment->media_files = std::vector<std::shared_ptr<QVMediaFile>>{clip};

    auto row = std::make_shared<QVCommentCellCard>();
    row->setTableViewWidth(kFeedTableWidth);
    row->setFrame(
        CGRectMake(0, 0, kFeedTableWidth, QVCommentCellCard::computeCommentAtomHeight(*comment, kFeedTableWidth)));
    row->setCommentAtom(comment);
    row->layoutIfNeeded();
    const auto drawn = testing::saveScreenshot(*row, "reply");
    EXPECT_TRUE(drawn.showsText("小明"));
    EXPECT_TRUE(drawn.showsText("下次活动记得叫上我"));
    EXPECT_TRUE(drawn.shows(*row->audioCommentView()));
}

TEST_F(FeedCardsDrawingTest, WholeRowsAndAFailedPostUnderItsRetryPanel) {
    auto post = postWithLocalPictures(kLongText, 3, true);
    testing::putInActivity(*post, "香山红叶节");
    auto cell = row(post);
    const auto drawn = testing::saveScreenshot(*cell, "row");
    // The first text is the opening of kLongText, which is still visible when the text is cut to
    // three lines.
    for (const char* text : {"周末和朋友们一起去香山看红叶", "香山红叶节"}) {
        EXPECT_TRUE(drawn.showsText(text));
    }
    const auto* pictures = cell->findViewOfType<QVImageCard>();
    ASSERT_NE(pictures, nullptr);
    EXPECT_GT(drawn.pixelsNear(kSun, drawn.frameOf(*pictures)), 100);

    // The state changes before the second call of row, so the new cell has its panel from the
    // first layout and no loop needs to run. The first cell was drawn before this.
    post->publishState.set(2);
    auto failed = row(post);
    ASSERT_NE(failed->retryView(), nullptr);
    const auto drawnFailed = testing::saveScreenshot(*failed, "failed");
    EXPECT_TRUE(drawnFailed.shows(*failed->retryView()));
    EXPECT_TRUE(drawnFailed.shows(*failed->retrylable()));
}

TEST_F(FeedCardsDrawingTest, VoteAndActivityRows) {
    testing::setSignedInUser(42);
    auto pictureVote = testing::feedVote(0, true);
    // Starts at 1 and counts on through the options, so each option picture has its own tone.
    int tone = 1;
    for (const auto& option : *pictureVote->options) {
        makeLocal(*option->media_files, tone++);
    }
    const std::vector<std::pair<std::string, std::shared_ptr<QVPublishAtom>>> rows = {
        {"vote-row", withLocalPictures(testing::feedVote(2))},
        {"picture-vote-row", pictureVote},
        {"activity-row", withLocalPictures(testing::feedActivity(2))},
    };
    for (const auto& [name, post] : rows) {
        auto cell = row(post);
        // The option pictures load off the main thread and come back on it.
        const std::string placeholder = GlobalData::sharedInstance().defultImage;
        // Waits until no option tile is empty or still shows the placeholder. Drawing earlier
        // would catch the placeholder. Rows without such tiles pass at once.
        EXPECT_TRUE(world.runUntil([&] {
            for (auto* tile : cell->findViewsOfType<QVImageOptionView>()) {
                const auto shown = tile->imageView()->image();
                if (!shown || shown->name() == placeholder) {
                    return false;
                }
            }
            return true;
        }));
        cell->layoutIfNeeded();
        // The container is 12 shorter than the row, the space left between cards in a list. The
        // tolerance absorbs the rounding of the height to float.
        EXPECT_NEAR(cell->cellContainView()->frame().size.height + 12, *post->cellHeight, 1e-4) << name;
        const auto drawn = testing::saveScreenshot(*cell, name);
        EXPECT_TRUE(drawn.showsText(*post->title)) << name;
        for (auto* tile : cell->findViewsOfType<QVImageOptionView>()) {
            EXPECT_TRUE(drawn.shows(*tile->imageView())) << name;
        }
        // Not every row has a picture card; the sun is looked for where there is one.
        if (const auto* pictures = cell->findViewOfType<QVImageCard>()) {
            EXPECT_GT(drawn.pixelsNear(kSun, drawn.frameOf(*pictures)), 100) << name;
        }
    }
}

// Rows shown one after another in the cells of their kinds, as a list reuses them, draw as rows
// made for their posts: pictures, vote options and picture cards kept from the post before
// leave nothing of it behind.
TEST_F(FeedCardsDrawingTest, AReusedRowDrawsItsPostAsARowMadeForIt) {
    testing::setSignedInUser(42);
    auto closedVote = testing::feedVote();
    closedVote->voted.set(true);
    auto twoOptions = testing::feedVote(1);
    // One option fewer than the vote shown just before it, so a leftover option row in the reused
    // cell would change the drawing.
    twoOptions->options->pop_back();
    twoOptions->title = "下周呢？";
    (*twoOptions->options)[0]->name = "去海边看日出，再去吃早饭";
    auto nearby = testing::feedActivity(1);
    nearby->title = "周日去颐和园划船";
    nearby->joined_count.set(19);
    // The order is part of the test, as neighbours differ in what they have: three pictures
    // without voice, then one with voice, then four without text. Each step makes the reused cell
    // drop something or bring something back.
    const std::vector<std::shared_ptr<QVPublishAtom>> posts = {
        postWithLocalPictures(kLongText, 3, false),
        postWithLocalPictures("秋天的香山", 1, true),
        postWithLocalPictures("", 4, false),
        withLocalPictures(testing::feedVote(2)),
        twoOptions,
        testing::feedVote(0, true),
        closedVote,
        withLocalPictures(testing::feedActivity(2)),
        withLocalPictures(nearby),
        testing::feedActivity(),
    };
    std::map<std::string, std::shared_ptr<QVCellCard>> cells;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& post = posts[i];
        const auto fresh = row(post);
        // One cell is kept for each reuse identifier, as a table does, so a post meets a cell that
        // last showed another post of its kind.
        auto& reused = cells[std::string(FeedCellFactory::reuseIdentifier(*post))];
        // The first post of a kind has nothing to be compared with. Its fresh cell becomes the one
        // reused from then on.
        if (!reused) {
            reused = fresh;
            continue;
        }
        // Both cells get the same frame, as row sized the fresh one for this post; otherwise the
        // drawings would differ in size.
        reused->setFrame(fresh->frame());
        reused->setPublicAtomID(post);
        reused->layoutIfNeeded();
        // Compared byte for byte. Both drawings come from the same renderer in the same run, so
        // any difference is something left over from an earlier post.
        EXPECT_EQ(ViewRenderer::drawView(*reused).rgba(), ViewRenderer::drawView(*fresh).rgba());
    }
}

}  // namespace
}  // namespace quelto
