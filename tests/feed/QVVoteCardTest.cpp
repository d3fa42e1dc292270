// The vote card: its height against the measured rows, open and closed layouts, one tick at
// most (from the card and from the image browser), and the vote request with its answers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <typeinfo>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVViewController.h"
#include "ChoiceCardsFixture.h"
#include "core/GlobalData.h"
#include "core/QVImageLoadTaskManager.h"
#include "core/QVUtils.h"
#include "feed/QVImageOptionView.h"
#include "feed/QVVoteCard.h"
#include "foundation/AppHome.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVVoteOption.h"
#include "services/Reachability.h"
#include "support/Screenshots.h"
#include "support/TempDir.h"
#include "ui/AttributedLabel.h"
#include "ui/TouchScreen.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// The same width goes into the height calculation and into the card's frame. The expected sizes
// below are written in terms of it, so they follow if the fixture changes it.
constexpr double kVoteW = testing::ChoiceCardsTest::kCardWidth;
// Past 2^32, as the server's ids grow.
constexpr std::int64_t kVoteID = 5'000'000'001;
// Given to one option in the success test, where the request body must carry the id without
// cutting it to 32 bits.
constexpr std::int64_t kLargeOptionID = 7'000'000'003;

// The values become end times one second ahead, exactly now, an hour ago, and not set. Only the
// first leaves a vote open: a deadline in the current second has passed already, and a vote
// without one is closed too.
enum class Deadline { Ahead, ThisSecond, Past, None };

// The defaults describe an open text vote with three options, and a test names only what differs,
// as in {.pictures = true, .postPictures = 1}. Designated initializers must keep the order of the
// fields, so moving a field here can break the tests that use them.
struct VoteShape {
    bool pictures = false;
    std::vector<std::string> names = {"爬山", "看电影，然后去吃火锅", "在家睡觉"};
    Deadline deadline = Deadline::Ahead;
    bool voted = false;
    int postPictures = 0;
    std::string title = "周末去哪儿玩？";
    std::string description = "大家投票决定这个周末的活动，详情见 https://quelto.example/vote";
};

// Builds votes straight from objects, without JSON, and shows them in cards sized as in the feed.
// The tests then drive the card by touches, by changing the post it observes, or by answers of the
// fake server. Changes made to a post from outside reach the card through the main loop and need a
// pump before they can be checked.
class QVVoteCardTest : public testing::ChoiceCardsTest {
protected:
    std::shared_ptr<QVPublishAtom> vote(const VoteShape& shape) {
        auto post = std::make_shared<QVPublishAtom>();
        post->id = kVoteID;
        post->type = QVPublishAtom::kTypeVote;
        post->vote_type = shape.pictures ? 1 : 0;
        post->title = shape.title;
        post->text_content = shape.description;
        switch (shape.deadline) {
            case Deadline::Ahead:
                // One second ahead and zero seconds lie on the two sides of the limit between open
                // and closed.
                post->end_time = wireTime(1s);
                break;
            case Deadline::ThisSecond:
                post->end_time = wireTime(0s);
                break;
            case Deadline::Past:
                post->end_time = wireTime(-3600s);
                break;
            case Deadline::None:
                break;
        }
        // `voted` is an observable value, set here before a card or a test follows it, so building
        // the post notifies nobody.
        post->voted.set(shape.voted);
        std::vector<std::shared_ptr<QVVoteOption>> options;
        for (std::size_t i = 0; i < shape.names.size(); ++i) {
            auto option = std::make_shared<QVVoteOption>();
            // The ids are 11, 12, 13 and so on, and a control's tag is the option's id plus 4000.
            // The second option is therefore found under tag 4012.
            option->id = 11 + static_cast<std::int64_t>(i);
            option->name = shape.names[i];
            // Three options get 0, 2 and 4 votes, which makes their bars empty, half full and
            // full, as the largest count fills the bar.
            option->count = static_cast<std::int32_t>(i * 2);
            if (shape.pictures) {
                option->media_files =
                    albumPicture("option" + std::to_string(i), static_cast<int>(i));
                // Only the first picture has a caption, so one vote holds both kinds of result
                // strip, the tall one with a caption and the low one without.
                option->media_files->file_description =
                    i == 0 ? std::optional<std::string>("山顶的日出") : std::nullopt;
            }
            options.push_back(option);
        }
        post->options = options;
        std::vector<std::shared_ptr<QVMediaFile>> files;
        for (int i = 0; i < shape.postPictures; ++i) {
            files.push_back(albumPicture("post" + std::to_string(i), i + 3));
        }
        post->media_files = files;
        return post;
    }

    // A card for `post` as the feed cell makes it, shown on the screen.
    std::shared_ptr<QVVoteCard> cardFor(const std::shared_ptr<QVPublishAtom>& post) {
        // The height is worked out before the card exists and update() then lays the card out
        // inside it, so the two calculations have to agree.
        const double height = QVVoteCard::getCardHeight(*post, kVoteW, true);
        auto card = std::make_shared<QVVoteCard>(CGRectMake(6, 64, kVoteW, height));
        screen->view()->addSubview(card);
        card->update(post);
        return card;
    }

    // Returns a reference into the post's own list. It is good only while that list stays in
    // place, and the index must be within it.
    const std::shared_ptr<QVVoteOption>& option(const QVPublishAtom& post, std::size_t index) {
        return (*post.options)[index];
    }

    // A choice that was never set counts as not ticked.
    static bool ticked(const QVVoteOption& option) { return option.choosed.get().value_or(false); }

    // Sends a real touch to the middle of the view. The point is converted to window coordinates,
    // so it works at any depth of the view tree, and whichever view takes touches there gets it.
    // Calling tap() on a button skips that search.
    static void tapView(UIView& view) {
        const CGRect bounds = view.bounds();
        TouchScreen::current().tap(view.convertPointToView(
            CGPointMake(bounds.size.width / 2, bounds.size.height / 2), nullptr));
    }

    // The tests compare the pointers, which relies on imageNamed() handing out the same object for
    // the same name.
    static std::shared_ptr<UIImage> image(const char* name) { return UIImage::imageNamed(name); }

    // The path spells out kVoteID. If the id were shortened on its way, the request would miss
    // this route.
    void routeVote(FakeResponse response) {
        server.route("POST", "/vote/5000000001/vote/", std::move(response));
    }
};

// The rows as the card's description says they are measured.
double titleRow(const std::string& title) {
    // An empty title takes no room at all, not even the 12 points that follow a title.
    if (title.empty()) {
        return 0;
    }
    const UIFont font = UIFont::boldSystemFontOfSize(15);
    // The allowed height is that of 10000 lines, which in effect means no limit: the text wraps at
    // the width and its full height is returned.
    return QVUtils::computeTextSize(title, font, CGSizeMake(kVoteW - 39, 10000 * font.lineHeight()))
               .height +
           12;
}

double descriptionRow(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    // The description is measured by the label class itself and not by computeTextSize(), as the
    // two may break lines differently. Zero lines means no limit.
    AttributedLabel label;
    label.setFont(UIFont::systemFontOfSize(14));
    label.setNumberOfLines(0);
    label.setText(text);
    return label.sizeThatFits(CGSizeMake(kVoteW - 39, CGFLOAT_MAX)).height + 12;
}

double optionRow(const std::string& name, double width) {
    // The caller passes the width because an open option has less room for its name, kVoteW - 88
    // beside the tick button, against kVoteW - 48 when the results are shown.
    const UIFont font = UIFont::systemFontOfSize(14);
    return QVUtils::computeTextSize(name, font, CGSizeMake(width, 10000 * font.lineHeight()))
               .height +
           12;
}

TEST_F(QVVoteCardTest, HeightIsTheSumOfTitleDescriptionPicturesAndOptions) {
    // A tile is half the card wide and keeps the ratio 712 to 516. On a card 300 points wide that
    // is 150 * 712 / 516, about 207 points.
    const double tile = kVoteW * 0.5 * 712 / 516;
    // The post's own pictures take one block of 16 to 9 across the whole width plus 12 points,
    // however many there are: 168.75 + 12 for a width of 300.
    const double pictures = kVoteW * 9 / 16 + 12;
    const auto textOptions = [](const VoteShape& shape, bool open) {
        double sum = 0;
        for (const auto& name : shape.names) {
            // A closed option adds 26 points to its name for the line with bar and count, while an
            // open one has its tick beside the name and adds nothing.
            sum += open ? optionRow(name, kVoteW - 88) : optionRow(name, kVoteW - 48) + 26;
        }
        // The 54 points under open options are 6 above the button, 30 for the button and 18 below
        // it. Without a button just 18 remain.
        return sum + (open ? 54 : 18);
    };
    struct Case {
        const char* name;
        VoteShape shape;
        bool open;
    };
    const VoteShape plain;
    // The last column says whether the vote is open. Having voted closes it although the deadline
    // is still ahead, and so does having no deadline.
    const std::vector<Case> cases = {
        {"text, open", plain, true},
        {"text, deadline this second", {.deadline = Deadline::ThisSecond}, false},
        {"text, deadline past", {.deadline = Deadline::Past}, false},
        {"text, no deadline", {.deadline = Deadline::None}, false},
        {"text, voted before the deadline", {.voted = true}, false},
        {"text with pictures, open", {.postPictures = 2}, true},
        {"text without title or description", {.title = "", .description = ""}, true},
        {"pictures, open", {.pictures = true}, true},
        {"pictures, voted", {.pictures = true, .voted = true}, false},
        {"four pictures, closed",
         {.pictures = true, .names = {"a", "b", "c", "d"}, .deadline = Deadline::Past},
         false},
        {"pictures with pictures, open", {.pictures = true, .postPictures = 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto post = vote(c.shape);
        EXPECT_EQ(QVVoteCard::isVoteOpen(*post), c.open);
        // Two tiles fit in a row, so three options need ceil(1.5) = 2 rows. The 2.0 matters:
        // whole-number division would give 1 and lose the odd tile.
        const double rows = std::ceil(c.shape.names.size() / 2.0);
        // Open picture votes add the same 54 points for the button as text votes. Closed ones end
        // 6 points short of the tile rows, which is the size of the blank margin under the last
        // pictures.
        const double options =
            c.shape.pictures ? rows * tile + (c.open ? 54 : -6) : textOptions(c.shape, c.open);
        const double expected = titleRow(c.shape.title) + descriptionRow(c.shape.description) +
                                (c.shape.postPictures > 0 ? pictures : 0) + options;
        EXPECT_DOUBLE_EQ(QVVoteCard::getCardHeight(*post, kVoteW, true), expected);
        // The flag makes no difference to a vote: both values must give the full height.
        EXPECT_DOUBLE_EQ(QVVoteCard::getCardHeight(*post, kVoteW, false),
                         expected);  // nothing is cut
    }
}

TEST_F(QVVoteCardTest, AnOpenVoteEndsWithItsButtonExactlyAtTheCardsHeight) {
    for (bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        // A picture of the post's own is included, so that the button's place depends on each
        // block above it being as high as getCardHeight() assumes.
        const auto post = vote({.pictures = pictures, .postPictures = 1});
        const auto card = cardFor(post);
        ASSERT_NE(card->voteBtn(), nullptr);
        const CGRect button = card->voteBtn()->frame();
        EXPECT_EQ(button.size, CGSizeMake(180, 30));
        EXPECT_DOUBLE_EQ(button.origin.x, (kVoteW - 180) / 2);
        // This ties the layout to the height calculation. If a row grew in one of them alone, the
        // button would no longer end 18 points above the bottom.
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(button) + 18, card->frame().size.height);
        EXPECT_EQ(card->voteBtn()->currentTitle(), "PUBLIC_VOTE_BTN");
        // Half the button's height of 30, which gives it round ends.
        EXPECT_DOUBLE_EQ(card->voteBtn()->layer().cornerRadius, 15);
    }
}

TEST_F(QVVoteCardTest, OpenTextOptionsHaveTaggedTickButtonsAndClosedOnesShowCountsAndBars) {
    auto post = vote({});
    // Ticked before the card is made, so update() has to read the choice from the option and
    // cannot wait for a change.
    option(*post, 1)->choosed.set(true);
    auto card = cardFor(post);
    // The tag is the option's id 12 plus 4000. Looking it up both by tag and by option must lead
    // to the same button.
    auto* tick = dynamic_cast<UIButton*>(card->containView()->viewWithTag(12 + 4000));
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick, card->optionControl(*option(*post, 1)));
    EXPECT_EQ(tick->frame().size, CGSizeMake(40, 26));
    // A start at kVoteW - 50 and a width of 40 leave 10 points to the right edge.
    EXPECT_DOUBLE_EQ(tick->frame().origin.x, kVoteW - 50);
    EXPECT_EQ(tick->currentImage(), image("check_icon_select"));
    EXPECT_EQ(dynamic_cast<UIButton*>(card->optionControl(*option(*post, 0)))->currentImage(),
              image("check_icon_default"));

    // The same post passes its deadline and the same card is filled again, so the tick buttons and
    // the vote button have to go. A closed text option has no control any more, hence the null
    // pointer.
    post->end_time = wireTime(-1s);
    card->update(post);
    EXPECT_EQ(card->voteBtn(), nullptr);
    EXPECT_EQ(card->optionControl(*option(*post, 0)), nullptr);
    // Counts 0, 2 and 4: bars of none, half and all of kVoteW - 60, each in its option's colour.
    const auto fills = card->containView()->findView([](UIView& view) {
        // The fill has no accessor, so it is found by its looks: 16 points high, at the left end
        // of a track with a corner radius of 2, in the colour of the third option.
        return view.superview() && view.superview()->layer().cornerRadius == 2 &&
               view.frame().size.height == 16 && view.frame().origin.x == 0 &&
               view.backgroundColor() == QVBaseCard::getOptionColor(2);
    });
    ASSERT_NE(fills, nullptr);
    // The third option has 4 votes, the highest count, so its bar takes the full width; 2 votes
    // would give half of it.
    EXPECT_DOUBLE_EQ(fills->frame().size.width, kVoteW - 60);
    std::vector<std::string> counts;
    for (auto* label : card->containView()->findViewsOfType<UILabel>()) {
        // Counts are the only right-aligned labels, which tells them apart from the option names.
        // They are expected in the order of the options.
        if (label->textAlignment() == NSTextAlignment::Right) {
            counts.push_back(label->text());
        }
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"0", "2", "4"}));
}

TEST_F(QVVoteCardTest, AVoteNobodyVotedForShowsEmptyBarsAndZeros) {
    auto post = vote({.deadline = Deadline::Past});
    for (const auto& each : *post->options) {
        // With no votes at all the highest count is 0, so the share cannot be had by dividing by
        // it. The bars must come out with a width of 0.
        each->count = 0;
    }
    option(*post, 2)->count = -3;  // never shown below 0
    auto card = cardFor(post);
    std::size_t bars = 0;
    // The function returns false for each view, so the search never stops early and visits the
    // whole tree.
    card->containView()->findView([&](UIView& view) {
        if (view.superview() && view.superview()->layer().cornerRadius == 2 &&
            view.frame().size.height == 16) {
            EXPECT_DOUBLE_EQ(view.frame().size.width, 0);
            ++bars;
        }
        return false;
    });
    // Without this count the test would also pass if no bar matched the description above.
    EXPECT_EQ(bars, 3u);
    for (auto* label : card->containView()->findViewsOfType<UILabel>()) {
        if (label->textAlignment() == NSTextAlignment::Right) {
            EXPECT_EQ(label->text(), "0");
        }
    }
}

TEST_F(QVVoteCardTest, ThreePictureOptionsMakeTwoRowsWithTheBottomLinesOnTheLastTwo) {
    auto post = vote({.pictures = true});
    auto card = cardFor(post);
    const double tile = QVVoteCard::imageOptionHeight(kVoteW);
    // The tiles start right under the title and description rows, as this vote has no pictures of
    // its own.
    const double top = titleRow(post->title.value()) + descriptionRow(post->text_content.value());
    std::vector<QVImageOptionView*> tiles;
    for (std::size_t i = 0; i < 3; ++i) {
        tiles.push_back(dynamic_cast<QVImageOptionView*>(card->optionControl(*option(*post, i))));
        ASSERT_NE(tiles.back(), nullptr);
        EXPECT_EQ(tiles.back()->tag(), 11 + static_cast<int>(i) + 4000);
    }
    // Options fill the rows from left to right, so the third starts a new row on the left, one
    // tile height further down.
    EXPECT_EQ(tiles[0]->frame(), CGRectMake(0, top, kVoteW / 2, tile));
    EXPECT_EQ(tiles[1]->frame(), CGRectMake(kVoteW / 2, top, kVoteW / 2, tile));
    EXPECT_EQ(tiles[2]->frame(), CGRectMake(0, top + tile, kVoteW / 2, tile));
    // The line belongs to the last two options and not to the last row. With three options the
    // second one sits in the first row with nothing below it, so it gets a line as well.
    EXPECT_FALSE(tiles[0]->drawBottomLine);
    EXPECT_TRUE(tiles[1]->drawBottomLine);
    EXPECT_TRUE(tiles[2]->drawBottomLine);
    EXPECT_TRUE(tiles[2]->alignLeft);
    // The pictures touch the card's outer edges and keep 6 points on the inner side, so the two
    // columns are 12 points apart. Above and below each picture there are 6 points as well.
    EXPECT_EQ(tiles[0]->imageView()->frame(), CGRectMake(0, 6, kVoteW / 2 - 6, tile - 12));
    EXPECT_EQ(tiles[1]->imageView()->frame(), CGRectMake(6, 6, kVoteW / 2 - 6, tile - 12));
    // Open: a 50-point strip with the tick; the album's picture is shown.
    EXPECT_EQ(tiles[0]->markView()->frame().size.height, 50);
    // The strip's tick uses other images than the tick buttons of text votes.
    EXPECT_EQ(tiles[0]->checkBtn()->currentImage(), image("image_vote_no_select"));
    EXPECT_NE(tiles[0]->imageView()->image(), nullptr);
}

TEST_F(QVVoteCardTest, AClosedPictureStripIsTallerWithACaptionAndCentresItsBarBelowIt) {
    auto post = vote({.pictures = true, .deadline = Deadline::Past});
    auto card = cardFor(post);
    struct Case {
        std::size_t option;
        double strip;
        double barTop;
    };
    // Option 0 has a caption, so its strip is 70 points high with the bar at 50, below the text.
    // Option 1 has none: in a strip of 36 the bar of 10 is centred at (36 - 10) / 2 = 13.
    for (const Case c : {Case{0, 70, 50}, Case{1, 36, 13}}) {
        SCOPED_TRACE(c.option);
        auto* tile =
            dynamic_cast<QVImageOptionView*>(card->optionControl(*option(*post, c.option)));
        ASSERT_NE(tile, nullptr);
        const CGSize picture = tile->imageView()->frame().size;
        // The strip lies over the bottom of the picture, so its top is the picture's height less
        // its own.
        EXPECT_EQ(tile->markView()->frame(),
                  CGRectMake(0, picture.height - c.strip, picture.width, c.strip));
        EXPECT_EQ(tile->barView()->frame(), CGRectMake(10, c.barTop, picture.width - 56, 10));
        EXPECT_EQ(tile->checkBtn(), nullptr);
        EXPECT_EQ(tile->countLable()->text(), std::to_string(c.option * 2));
        // The highest count is 4, so option 0 with no votes gets a width of 0 and option 1 with 2
        // votes gets half the bar.
        EXPECT_DOUBLE_EQ(tile->barFillView()->frame().size.width,
                         (picture.width - 56) * (c.option * 2) / 4.0);
        // Colours go by the option's place in the list, not by its id.
        EXPECT_EQ(tile->barFillView()->backgroundColor(),
                  QVBaseCard::getOptionColor(static_cast<std::int64_t>(c.option)));
    }
}

// What a view and those inside it show, line by line, for comparing two view trees.
void describeTree(const UIView& view, std::ostream& out, int depth = 0) {
    // Frames are relative to the superview, so equal cards give equal text from the second level
    // down wherever they stand. The card's own frame is part of the text too, and so both cards
    // must be at the same place.
    const CGRect frame = view.frame();
    // typeid gives the class the object really has, so a plain view standing in for a button shows
    // up as a difference. The indent of two spaces per level keeps trees with the same views but
    // another nesting apart.
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << typeid(view).name() << " "
        << frame.origin.x << "," << frame.origin.y << " " << frame.size.width << "x"
        << frame.size.height << (view.isHidden() ? " hidden" : "") << " tag " << view.tag();
    if (const auto& colour = view.backgroundColor()) {
        out << " bg " << colour->red() << "," << colour->green() << "," << colour->blue() << ","
            << colour->alpha();
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        out << " text \""
            << (label->attributedText() ? label->attributedText()->string() : label->text())
            << "\"";
    }
    if (const auto* picture = dynamic_cast<const UIImageView*>(&view);
        picture && picture->image()) {
        out << " image " << picture->image()->name();
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        out << " button \"" << button->currentTitle() << "\""
            << (button->currentImage() ? " " + button->currentImage()->name() : "");
    }
    out << "\n";
    // Children follow in their stacking order, so two cards with the same views in another order
    // do not compare equal.
    for (const auto& child : view.subviews()) {
        describeTree(*child, out, depth + 1);
    }
}

std::string treeOf(const UIView& view) {
    std::ostringstream out;
    describeTree(view, out);
    return out.str();
}

TEST_F(QVVoteCardTest, AReusedCardShowsEachNextVoteAsACardMadeForIt) {
    // The order makes each change leave something behind if the card does not tidy up: fewer and
    // more options, added and removed pictures, open to closed and back, text tiles to picture
    // tiles, and a description that goes away.
    const std::vector<std::shared_ptr<QVPublishAtom>> posts = {
        vote({}),
        vote({.names = {"爬山", "看一场电影"}, .title = "周日呢？"}),
        vote({.names = {"一", "二", "三", "四"}, .postPictures = 1}),
        vote({.deadline = Deadline::Past}),
        vote({.pictures = true}),
        vote({.pictures = true, .names = {"甲", "乙"}, .deadline = Deadline::Past}),
        vote({.pictures = true, .names = {"甲", "乙", "丙", "丁"}}),
        vote({.names = {"还是爬山"}, .description = ""}),
    };
    auto reused = cardFor(posts.front());
    // Kept to show that the card fills its old title label again and does not build a new one for
    // each post.
    UILabel* title = reused->titleLable();
    for (std::size_t i = 1; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& post = posts[i];
        // The frame gets its new height before update(), in the same order as for a new card, as
        // the layout is made for the frame it finds.
        reused->setFrame(CGRectMake(6, 64, kVoteW, QVVoteCard::getCardHeight(*post, kVoteW, true)));
        reused->update(post);
        // The fresh card has the same frame on the same screen, so any difference between the two
        // trees comes from reuse.
        const auto fresh = cardFor(post);
        EXPECT_EQ(reused->titleLable(), title) << "the card keeps its views";
        EXPECT_EQ(treeOf(*reused), treeOf(*fresh));
        for (const auto& each : *post->options) {
            // The tree does not show whether a view is still registered for an option, so the
            // lookup is compared as well.
            EXPECT_EQ(reused->optionControl(*each) != nullptr,
                      fresh->optionControl(*each) != nullptr);
        }
        fresh->removeFromSuperview();
    }
    // A kept tick ticks the option of the vote now shown.
    for (const auto& post : {posts[0], posts[1]}) {
        // Goes from one open text vote to another, a change in which tick buttons can be kept.
        // Both votes number their options from 11, so a button still bound to the first vote would
        // not be noticed by its tag.
        reused->setFrame(CGRectMake(6, 64, kVoteW, QVVoteCard::getCardHeight(*post, kVoteW, true)));
        reused->update(post);
    }
    auto* tick = dynamic_cast<UIButton*>(reused->optionControl(*option(*posts[1], 0)));
    ASSERT_NE(tick, nullptr);
    // A handler that had held on to the earlier option would tick the first post's one here, which
    // the last check rules out.
    tapView(*tick);
    EXPECT_TRUE(ticked(*option(*posts[1], 0)));
    EXPECT_FALSE(ticked(*option(*posts[0], 0)));
}

TEST_F(QVVoteCardTest, AVoteOnItsWayKeepsItsContentViewWhenTheCardShowsAnotherPost) {
    auto card = cardFor(vote({}));
    auto* sending = dynamic_cast<QVBaseView*>(card->containView().get());
    ASSERT_NE(sending, nullptr);
    // Puts up the progress overlay by hand, as during a vote request, with an action that does
    // nothing. No server is needed for this.
    sending->showProgressView("PUBLIC_VOTE_ING", UIFont::systemFontOfSize(14), card->voteBtn(),
                              [] {});
    card->update(vote({.names = {"爬山", "看一场电影"}}));
    // The card must take a new content view here. Reusing the old one would show the first vote's
    // progress overlay on a post that is not being voted on.
    EXPECT_NE(card->containView().get(), sending);
    EXPECT_EQ(sending->superview(), nullptr);
    EXPECT_EQ(dynamic_cast<QVBaseView*>(card->containView().get())->progressView(), nullptr);
    EXPECT_FALSE(card->voteBtn()->isHidden());
}

TEST_F(QVVoteCardTest, TheSeparatorIsOneAndHiddenInsideAnActivity) {
    auto post = vote({});
    auto card = cardFor(post);
    EXPECT_FALSE(card->spLineView()->isHidden());
    post->parent = std::make_shared<QVPublishAtom>();
    post->parent->type = QVPublishAtom::kTypeActivity;
    card->update(post);
    // The second call is deliberate: if each update added a line, there would now be more than
    // one.
    card->update(post);
    std::size_t separators = 0;
    card->findView([&](UIView& view) {
        // Counts views by their exact frame, half a point high across the top of the card. Hidden
        // ones count too, which is needed since the line is hidden by now.
        separators += view.frame() == CGRectMake(0, 0, kVoteW, 0.5) ? 1 : 0;
        return false;
    });
    EXPECT_EQ(separators, 1u);
    EXPECT_TRUE(card->spLineView()->isHidden());
}

TEST_F(QVVoteCardTest, TextTicksAreOneAtMostAndTickingTheTickedOneClearsIt) {
    auto post = vote({});
    auto card = cardFor(post);
    // Looks the button up on each call, so the checks hold even if a tick made the card replace
    // its buttons.
    const auto buttonOf = [&](std::size_t i) {
        return dynamic_cast<UIButton*>(card->optionControl(*option(*post, i)));
    };
    ASSERT_TRUE(buttonOf(0)->tap());
    EXPECT_TRUE(ticked(*option(*post, 0)));
    // Ticking the third option clears the first at once, on the post and on the button, with no
    // pump in between.
    ASSERT_TRUE(buttonOf(2)->tap());
    EXPECT_FALSE(ticked(*option(*post, 0)));
    EXPECT_TRUE(ticked(*option(*post, 2)));
    EXPECT_EQ(buttonOf(0)->currentImage(), image("check_icon_default"));
    EXPECT_EQ(buttonOf(2)->currentImage(), image("check_icon_select"));
    // A second tap on the ticked option leaves no option ticked, which is the state the vote
    // button is tried in below.
    ASSERT_TRUE(buttonOf(2)->tap());
    EXPECT_FALSE(ticked(*option(*post, 2)));
    // The option also announces its change through the main queue, so this makes sure the late
    // redraw shows the same state.
    world.loop().pump();
    EXPECT_EQ(buttonOf(2)->currentImage(), image("check_icon_default"));

    // Nothing ticked: the button sends nothing and says nothing.
    ASSERT_TRUE(card->voteBtn()->tap());
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(card->voteBtn()->isHidden());
}

TEST_F(QVVoteCardTest, PictureTicksFollowTheStripAndTheImageBrowser) {
    auto post = vote({.pictures = true});
    auto card = cardFor(post);
    const auto tileOf = [&](std::size_t i) {
        return dynamic_cast<QVImageOptionView*>(card->optionControl(*option(*post, i)));
    };
    // Touching anywhere on the strip ticks the option, so the middle of it is used and not the
    // small tick itself.
    tapView(*tileOf(0)->markView());
    EXPECT_TRUE(ticked(*option(*post, 0)));
    EXPECT_EQ(tileOf(0)->checkBtn()->currentImage(), image("image_vote_select"));
    tapView(*tileOf(1)->markView());
    EXPECT_FALSE(ticked(*option(*post, 0)));
    EXPECT_TRUE(ticked(*option(*post, 1)));
    EXPECT_EQ(tileOf(0)->checkBtn()->currentImage(), image("image_vote_no_select"));

    // The browser ticks the option objects themselves, as the user picks there.
    option(*post, 1)->choosed.set(false);
    option(*post, 2)->choosed.set(true);
    world.loop().pump();
    EXPECT_EQ(tileOf(1)->checkBtn()->currentImage(), image("image_vote_no_select"));
    EXPECT_EQ(tileOf(2)->checkBtn()->currentImage(), image("image_vote_select"));
}

TEST_F(QVVoteCardTest, ABrowserTickShowsOnATextVoteAndEndsWithTheCard) {
    auto post = vote({});
    auto card = cardFor(post);
    option(*post, 1)->choosed.set(true);
    EXPECT_EQ(dynamic_cast<UIButton*>(card->optionControl(*option(*post, 1)))->currentImage(),
              image("check_icon_default"));  // shown from the main queue
    world.loop().pump();
    EXPECT_EQ(dynamic_cast<UIButton*>(card->optionControl(*option(*post, 1)))->currentImage(),
              image("check_icon_select"));
    // Leaves a redraw waiting in the main queue when the card goes away two lines further down.
    option(*post, 1)->choosed.set(false);
    card->removeFromSuperview();
    card.reset();
    world.loop().pump();  // the card went first: nothing runs into it
}

TEST_F(QVVoteCardTest, AnOptionPictureOnDiskIsReadOffTheMainThreadAndOnlyInsideTheHome) {
    // The same bytes are written to both places, so the outcome can only differ because of where
    // the file lies.
    const auto png = ImageCodec::encodePNG(testing::redBlueBitmap(40, 40));
    const auto inside = AppContext::current().home().documents() / "option.png";
    testing::writeFile(inside, png);
    const testing::TempDir elsewhere;
    const auto outside = elsewhere.path() / "option.png";
    testing::writeFile(outside, png);
    auto post = vote({.pictures = true, .names = {"a", "b"}});
    for (std::size_t i = 0; i < 2; ++i) {
        // Without the album asset the path is the one source left for the picture.
        option(*post, i)->media_files->asset.reset();
        option(*post, i)->media_files->localURL = (i == 0 ? inside : outside).string();
    }
    auto card = cardFor(post);
    const auto placeholder = image(GlobalData::sharedInstance().defultImage.c_str());
    const auto pictureOf = [&](std::size_t i) {
        return dynamic_cast<QVImageOptionView*>(card->optionControl(*option(*post, i)))
            ->imageView()
            ->image();
    };
    EXPECT_EQ(pictureOf(0), placeholder);  // until the thumbnail is made
    // The thumbnail is made in the background and handed over through the main loop, so the loop
    // has to run until the picture changes. The 40 by 40 file comes out as 100 by 100.
    ASSERT_TRUE(world.runUntil([&] { return pictureOf(0) != placeholder; }));
    EXPECT_EQ(pictureOf(0)->size(), CGSizeMake(100, 100));
    // Waits for the background work to end and then delivers its results. Without this, the
    // placeholder on the second tile might only mean that its picture was not ready yet.
    QVImageLoadTaskManager::sharedInstance().opQueue().waitUntilAllOperationsAreFinished();
    world.loop().pump();
    EXPECT_EQ(pictureOf(1), placeholder);
}

TEST_F(QVVoteCardTest, TappingAPictureAboveItsStripOpensTheBrowserAtThatOption) {
    auto post = vote({.pictures = true});
    auto card = cardFor(post);
    std::vector<QVViewController::VoteOptionObject> opened;
    auto token = NotificationCenter::defaultCenter().addObserver(
        QVViewController::kImageBrowerFromImageVoteOption, [&](const Notification& notification) {
            // Copies the pair out, so that it can be checked after the notification is over.
            opened.push_back(*notification.objectAs<QVViewController::VoteOptionObject>());
        });
    auto* tile = dynamic_cast<QVImageOptionView*>(card->optionControl(*option(*post, 2)));
    // The point (20, 20) is near the picture's top left corner, well above the 50-point strip at
    // the bottom, where the same tap would tick the option instead.
    TouchScreen::current().tap(tile->imageView()->convertPointToView(CGPointMake(20, 20), nullptr));
    ASSERT_EQ(opened.size(), 1u);
    // Both are compared as pointers: the browser has to get the very objects the card shows, since
    // its ticks are written to them.
    EXPECT_EQ(opened[0].first, option(*post, 2));
    EXPECT_EQ(opened[0].second, post);
    EXPECT_FALSE(ticked(*option(*post, 2)));
}

TEST_F(QVVoteCardTest, ASuccessCountsTheVoteClosesThePostAndBroadcastsItBeforeTheToast) {
    auto post = vote({});
    (*post->options)[2]->id = kLargeOptionID;
    auto card = cardFor(post);
    // Both observers write into one list, so it shows their order as well as their number.
    std::vector<std::string> events;
    auto update = NotificationCenter::defaultCenter().addObserver(
        QVPublishAtomManger::kPublishAtomUpdateNotification, [&](const Notification& notification) {
            EXPECT_EQ(*notification.objectAs<std::shared_ptr<QVPublishAtom>>(), post);
            // Checked from inside the broadcast, as this is the moment that proves the toast has
            // not been shown yet.
            EXPECT_TRUE(toasts().empty());
            events.push_back("update");
        });
    auto voted = post->voted.observe([&](const std::optional<bool>& value) {
        events.push_back(value == true ? "voted" : "not voted");
    });
    FakeResponse answer = FakeResponse::json(R"({"meta":{"code":200},"data":"ok"})");
    // Holds the answer back so that the card can be looked at while the request is running.
    answer.held = true;
    routeVote(answer);
    ASSERT_TRUE(dynamic_cast<UIButton*>(card->optionControl(*option(*post, 2)))->tap());
    ASSERT_TRUE(card->voteBtn()->tap());

    // While it runs: the overlay over the button, in the button's colour, and the button hidden.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    const auto& loading =
        std::static_pointer_cast<QVBaseView>(card->containView())->getLoadingLable();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->text(), "PUBLIC_VOTE_ING");
    EXPECT_EQ(loading->backgroundColor(), QVVoteCard::kVoteButtonColor);
    EXPECT_TRUE(card->voteBtn()->isHidden());
    EXPECT_EQ(option(*post, 2)->count, 4);  // nothing changes before the answer
    EXPECT_TRUE(events.empty());

    server.release();
    EXPECT_EQ(waitForToast(), std::vector<std::string>{"PUBLIC_VOTE_SUCCEED"});
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/vote/5000000001/vote/");
    EXPECT_EQ(request.headers.value("Authorization"), "Bearer secret");
    // Parsed before comparing, so spaces in the body do not matter. The single option is sent as a
    // list, and its id must arrive in full.
    EXPECT_EQ(nlohmann::json::parse(request.body),
              nlohmann::json::parse(R"({"options":[7000000003]})"));
    // The count goes from 4 to 5 on the phone itself; the answer carries no counts. The other
    // options stay as they were.
    EXPECT_EQ(option(*post, 2)->count, 5);
    EXPECT_EQ(option(*post, 0)->count, 0);
    // The post is marked as voted before the broadcast, so whoever receives it already finds a
    // closed vote.
    EXPECT_EQ(events, (std::vector<std::string>{"voted", "update"}));
    EXPECT_FALSE(card->voteBtn()->isHidden());
    EXPECT_EQ(std::static_pointer_cast<QVBaseView>(card->containView())->progressView(), nullptr);

    // Success alone does not lay the card out again: the button is back a few lines above, and
    // goes only when update() sees the closed vote.
    card->update(post);  // the feed cell lays the card out again for the closed vote
    EXPECT_EQ(card->voteBtn(), nullptr);
}

TEST_F(QVVoteCardTest, RefusalsAndFailuresToastTheirKeyAndLeaveTheVoteOpen) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* toast;
        // With status 200 and a refusal, `voted` is set to false again and its observers hear of
        // it once. With an HTTP error they hear nothing.
        bool votedReassigned;
        int expiries;
    };
    // The message depends on the code only when the status is 200: 2100001 means "already voted"
    // there, but the last case sends it with status 400 and gets the general failure. A body
    // without a code or without JSON ends in the general failure too.
    const std::vector<Case> cases = {
        {"repeat", 200, R"({"meta":{"code":1000004}})", "PUBLIC_VOTE_TERMINAL_REPEAT", true, 0},
        {"deadline", 200, R"({"meta":{"code":2100003}})", "PUBLIC_VOTE_DEADLINE", true, 0},
        {"already voted", 200, R"({"meta":{"code":2100001}})", "PUBLIC_ALREADY_VOTED", true, 0},
        {"other code", 200, R"({"meta":{"code":2100002}})", "PUBLIC_VOTE_FAILED", true, 0},
        {"no meta", 200, R"({"data":"ok"})", "PUBLIC_VOTE_FAILED", true, 0},
        {"not JSON", 200, "<html>", "PUBLIC_VOTE_FAILED", true, 0},
        {"gone", 404, R"({"meta":{"code":404},"data":{"detail":"no"}})", "PUBLIC_VOTE_NOT_EXIST",
         false, 0},
        {"token expired", 401, R"({"meta":{"code":401}})", "PUBLIC_VOTE_FAILED", false, 1},
        {"server error", 500, "", "PUBLIC_VOTE_FAILED", false, 0},
        {"refusal with an error status", 400, R"({"meta":{"code":2100001}})", "PUBLIC_VOTE_FAILED",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts and the expiry counter outlive a pass, so both are reset before the next case.
        clearToasts();
        tokenExpiries = 0;
        auto post = vote({});
        auto card = cardFor(post);
        int votedNotices = 0;
        auto voted = post->voted.observe([&](const std::optional<bool>& value) {
            EXPECT_FALSE(value.value_or(false));
            // After a refusal the toast comes first and the change of `voted` second, the reverse
            // of the order after a success.
            EXPECT_FALSE(toasts().empty());
            ++votedNotices;
        });
        routeVote(FakeResponse::json(c.body, c.status));
        ASSERT_TRUE(dynamic_cast<UIButton*>(card->optionControl(*option(*post, 1)))->tap());
        ASSERT_TRUE(card->voteBtn()->tap());
        EXPECT_EQ(waitForToast(), std::vector<std::string>{c.toast});
        EXPECT_EQ(votedNotices, c.votedReassigned ? 1 : 0);
        EXPECT_EQ(tokenExpiries, c.expiries);
        // An expired token is reported only after the toast is up, so the user still sees why the
        // vote failed.
        EXPECT_TRUE(c.expiries == 0 || tokenExpiryAfterToast);
        // The second option started with 2 votes and keeps them. Its tick stays as well, so the
        // user can send the same vote again.
        EXPECT_EQ(option(*post, 1)->count, 2);
        EXPECT_TRUE(ticked(*option(*post, 1)));
        EXPECT_FALSE(card->voteBtn()->isHidden());
        EXPECT_TRUE(QVVoteCard::isVoteOpen(*post));
        // Each pass puts a new card at the same place, so the old one is taken off the screen.
        card->removeFromSuperview();
    }
}

TEST_F(QVVoteCardTest, WithoutNetworkTheButtonStaysAndNothingIsSent) {
    auto post = vote({});
    auto card = cardFor(post);
    // An option must be ticked here, or the button would do nothing and the missing request would
    // prove nothing.
    option(*post, 0)->choosed.set(true);
    // Set after the card is made, so the network is looked at when the button is tapped.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    ASSERT_TRUE(card->voteBtn()->tap());
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(card->voteBtn()->isHidden());
}

TEST_F(QVVoteCardTest, AVoteAnsweredAfterItsCardWentStillCountsOnThePost) {
    auto post = vote({});
    auto card = cardFor(post);
    option(*post, 0)->choosed.set(true);
    // Adding one to the largest 32-bit value would overflow, which is undefined for signed
    // numbers, so the count has to stay where it is.
    option(*post, 0)->count = std::numeric_limits<std::int32_t>::max();  // never wraps around
    FakeResponse answer = FakeResponse::json(R"({"meta":{"code":200}})");
    answer.held = true;
    routeVote(answer);
    ASSERT_TRUE(card->voteBtn()->tap());
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    // Drops the screen's reference and the test's own while the answer is still held back, so the
    // answer arrives with the card off the screen.
    card->removeFromSuperview();
    card.reset();
    server.release();
    EXPECT_EQ(waitForToast(), std::vector<std::string>{"PUBLIC_VOTE_SUCCEED"});
    // The result is written to the post and not to the card, so other screens that hold the post
    // see the vote as done.
    EXPECT_EQ(post->voted.get(), true);
    EXPECT_EQ(option(*post, 0)->count, std::numeric_limits<std::int32_t>::max());
}

TEST_F(QVVoteCardTest, CopyingTakesTheDescription) {
    auto post = vote({});
    auto card = cardFor(post);
    // Of the texts on the card, the description is the one offered for copying, without the title
    // or the options.
    EXPECT_EQ(card->getCopyLableString(), post->text_content.value());
    EXPECT_EQ(card->descriptionLable()->text(), post->text_content.value());
}

class QVVoteCardDrawingTest : public QVVoteCardTest {
protected:
    // Turns real words on before a test makes its card, as the texts are fetched when the card is
    // filled. The plain tests keep the keys, so they do not depend on wording.
    QVVoteCardDrawingTest() { LocalizedStringTable::current().setShowsKeys(false); }
};

TEST_F(QVVoteCardDrawingTest, AnOpenTextVote) {
    // The second name is long enough to need more than one line, which moves the option and the
    // button below it down.
    auto post = vote(
        {.names = {"爬山", "看电影，然后去吃一顿热腾腾的四川火锅，吃完再去江边散步", "在家睡觉"}});
    auto card = cardFor(post);
    // Ticks the option with the long name, so the picture shows a ticked button beside wrapped
    // text and two empty ones.
    ASSERT_TRUE(dynamic_cast<UIButton*>(card->optionControl(*option(*post, 1)))->tap());
    world.loop().pump();  // lays the buttons out
    const auto drawn = testing::saveScreenshot(*card, "open-text-vote");
    // Asks for the beginning of the name only, not for the whole text that runs on over the next
    // line.
    EXPECT_TRUE(drawn.showsText("看电影，然后去吃一顿热腾腾的四川火锅"));
    EXPECT_TRUE(drawn.showsText("投票"));
    EXPECT_TRUE(drawn.shows(*card->optionControl(*option(*post, 1))));
    EXPECT_EQ(card->voteBtn()->currentTitle(), "投票");
}

TEST_F(QVVoteCardDrawingTest, AClosedPictureVoteWithResults) {
    // Four options fill two rows of two. The vote is closed by `voted` while its deadline is still
    // ahead.
    auto post = vote({.pictures = true, .names = {"a", "b", "c", "d"}, .voted = true});
    // Gives a second tile a caption, so tall and low strips appear in both rows. It has to be set
    // before the card is made.
    option(*post, 2)->media_files->file_description = "湖边的小木屋，适合一家人";
    auto card = cardFor(post);
    world.loop().pump();
    const auto drawn = testing::saveScreenshot(*card, "closed-picture-vote");
    EXPECT_TRUE(drawn.showsText("湖边的小木屋，适合一家人"));
    const auto tiles = card->findViewsOfType<QVImageOptionView>();
    // Stops the test if a tile is missing, as the loop below would check only those that were
    // found.
    ASSERT_EQ(tiles.size(), 4u);
    for (const auto* tile : tiles) {
        EXPECT_TRUE(drawn.shows(*tile->imageView()));
    }
    EXPECT_EQ(card->voteBtn(), nullptr);
}

}  // namespace
}  // namespace quelto
