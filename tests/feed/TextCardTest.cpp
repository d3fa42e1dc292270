// The text card's layout: the cut to three lines with its button, the expanded text, and a
// card reused from one post for another.

#include <gtest/gtest.h>

#include <string>

#include "feed/FeedPosts.h"
#include "feed/QVCellCard.h"
#include "feed/QVTextCard.h"
#include "support/TestWorld.h"
#include "ui/AttributedLabel.h"
#include "ui/UIButton.h"

namespace quelto {
namespace {

using testing::chineseTextOfLines;
using testing::feedPost;

// Drives one text card through the two steps its cell performs, sizing it and then giving it a
// post, and compares the frames, visible lines and button that result. Expected heights are
// multiples of the card font's line height, so they follow the font. Because a test can call show
// again on the same card, it can also catch layout left over from the previous post. The line
// limit has to be set before show, which reads it to choose the height.
class TextCardTest : public testing::WorldTest {
protected:
    // The card as the cell places it: its height from the post, then the post.
    void show(const std::shared_ptr<QVPublishAtom>& post) {
        // An expanded post gets the detail height only on a card that limits lines; without the
        // limit there is nothing to expand, and the ordinary height is used.
        const bool expanded = post->showAll == true && card->limitLine();
        const double height =
            expanded
                ? QVTextCard::getCardDetailHeight(*post, testing::kFeedCardWidth, card->limitLine())
                : QVTextCard::getCardHeight(*post, testing::kFeedCardWidth, card->limitLine());
        // The frame comes before the post, so update already finds the card at its new size.
        card->setFrame(CGRectMake(0, 0, testing::kFeedCardWidth, height));
        card->update(post);
    }

    // Counts the lines the label really shows, which tells a cut text from a whole one where the
    // frame alone would not.
    std::size_t shownLines() const { return card->textLable()->visibleLines().size(); }

    const double line = QVTextCard::textFont().lineHeight();
    const std::string threeLines = chineseTextOfLines(3, testing::kFeedCardWidth);
    const std::string fiveLines = chineseTextOfLines(5, testing::kFeedCardWidth);
    std::shared_ptr<QVTextCard> card = std::make_shared<QVTextCard>();
};

TEST_F(TextCardTest, ALongTextShowsThreeLinesAndViewAllAndExpandedAllOfItAndCollapse) {
    card->setLimitLine(true);
    auto post = feedPost(fiveLines);
    show(post);
    UIButton* button = card->detailButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->currentTitle(), "MAIN_VIEW_TAB_VIEW_ALL");
    // The container is inset by 6 on either side, hence the 12 off the width, and its height is
    // three lines plus 20 for the button.
    EXPECT_EQ(card->containView()->frame(),
              CGRectMake(6, 6, testing::kFeedCardWidth - 12, 3 * line + 20));
    EXPECT_EQ(card->textLable()->frame(), CGRectMake(0, 0, testing::kFeedCardWidth - 12, 3 * line));
    // The button sits directly under the third line and takes half the container's width.
    EXPECT_EQ(button->frame(), CGRectMake(0, 3 * line, (testing::kFeedCardWidth - 12) / 2, 20));
    EXPECT_EQ(shownLines(), 3u);
    EXPECT_EQ(button->titleLabel()->font(), UIFont::systemFontOfSize(14));
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal), UIColor::fromRGB(82, 110, 130));

    // The host flips showAll on the view-all tap and lays the row out again.
    auto cell = std::make_shared<QVCellCard>();
    int taps = 0;
    cell->showHandle = [&](const std::shared_ptr<QVPublishAtom>& tapped) {
        EXPECT_EQ(tapped, post);
        ++taps;
    };
    cell->setTableViewWidth(testing::kFeedCardWidth + 12);
    cell->setPublicAtomID(post);
    // This card was made on its own, so it must be tied to the cell before a tap on its button can
    // reach the cell's showHandle.
    card->setParentCell(cell);
    button->tap();
    EXPECT_EQ(taps, 1);

    // Stands in for the host's part: the flag is changed on the post, and the card follows only
    // when it is shown again.
    post->showAll = true;
    show(post);
    // Expanded text gets a label as wide as the text itself, not the full container width used for
    // the cut text.
    const double width = QVTextCard::getCardTextWidth(*post, testing::kFeedCardWidth);
    EXPECT_GT(width, 0);
    EXPECT_EQ(card->textLable()->frame(), CGRectMake(0, 0, width, 5 * line));
    EXPECT_EQ(shownLines(), 5u);
    EXPECT_EQ(button->currentTitle(), "MAIN_VIEW_TAB_COLLAPPSE");
    // The same button moves down from three lines to five, staying right below the text.
    EXPECT_EQ(button->frame().origin.y, 5 * line);
    EXPECT_FALSE(button->isHidden());

    // Collapsing must bring back both the title and the cut, on the button pointer taken at the
    // start.
    post->showAll = false;
    show(post);
    EXPECT_EQ(button->currentTitle(), "MAIN_VIEW_TAB_VIEW_ALL");
    EXPECT_EQ(shownLines(), 3u);
}

TEST_F(TextCardTest, AReusedCardShowsTheNextTextAcrossItsWholeWidth) {
    card->setLimitLine(true);
    auto expanded = feedPost(fiveLines);
    expanded->showAll = true;
    show(expanded);
    // An expanded text of one short line leaves the label as narrow as that line.
    auto shortExpanded = feedPost("春");
    shortExpanded->showAll = true;
    show(shortExpanded);
    // One character at 15 points needs less than 20, so the label is now far narrower than the
    // card.
    EXPECT_LT(card->textLable()->frame().size.width, 20);

    // If that narrow width were kept, this text would wrap into many more lines. Three lines is
    // also the boundary case: the text fits exactly, so the button from the expanded post has to
    // be hidden.
    show(feedPost(threeLines));
    EXPECT_EQ(card->textLable()->frame(), CGRectMake(0, 0, testing::kFeedCardWidth - 12, 3 * line));
    EXPECT_EQ(shownLines(), 3u);
    EXPECT_TRUE(card->detailButton()->isHidden());
}

TEST_F(TextCardTest, WithoutTheLineLimitThereIsNoButtonAndTheWholeTextShows) {
    card->setLimitLine(false);
    show(feedPost(fiveLines));
    // Without the limit the button is never made, which differs from the hidden button of a short
    // text on a limited card.
    EXPECT_EQ(card->detailButton(), nullptr);
    EXPECT_EQ(card->textLable()->frame(), CGRectMake(0, 0, testing::kFeedCardWidth - 12, 5 * line));
    EXPECT_EQ(shownLines(), 5u);

    // A card made without the limit gets its button once the limit is set.
    card->setLimitLine(true);
    show(feedPost(fiveLines));
    ASSERT_NE(card->detailButton(), nullptr);
    EXPECT_FALSE(card->detailButton()->isHidden());
}

TEST_F(TextCardTest, TheLineAboveIsLeftToTheActivityStripAndTheLabelKeepsItsFontAndColours) {
    auto post = feedPost("春天来了 13812345678");
    show(post);
    EXPECT_FALSE(card->spLineView()->isHidden());
    EXPECT_EQ(card->spLineView()->frame(), CGRectMake(0, 0, testing::kFeedCardWidth, 0.5));
    EXPECT_EQ(card->spLineView()->backgroundColor(), UIColor::fromRGB(221, 221, 221));
    const AttributedLabel& label = *card->textLable();
    EXPECT_EQ(label.font(), UIFont::systemFontOfSize(15));
    EXPECT_EQ(label.textColor(), UIColor::fromRGB(50, 50, 50));
    // Zero puts no cap on the number of lines, as in UIKit, so the label's height decides how many
    // fit.
    EXPECT_EQ(label.numberOfLines(), 0);
    EXPECT_EQ(label.linkAttributes().foregroundColor, UIColor::fromRGB(17, 134, 233));
    // The digits in the text are picked up as a phone link, and the words before them are not.
    ASSERT_EQ(label.links().size(), 1u);
    EXPECT_EQ(label.links()[0].phoneNumber, "13812345678");

    // The same post is shown again after it joins an activity, so the card must hide a line it was
    // showing a moment ago.
    testing::putInActivity(*post);
    show(post);
    EXPECT_TRUE(card->spLineView()->isHidden());
    // An empty text takes no room at all: neither the margins nor the button's 20 points are
    // added, even with the limit on.
    EXPECT_EQ(QVTextCard::getCardHeight(*feedPost(""), testing::kFeedCardWidth, true), 0);
    EXPECT_EQ(QVTextCard::getCardDetailHeight(*feedPost(""), testing::kFeedCardWidth, true), 0);
    EXPECT_EQ(QVTextCard::getCardTextWidth(*feedPost(""), testing::kFeedCardWidth), 0);
    EXPECT_FALSE(QVTextCard::textMoreThanThreeLine(*feedPost(""), testing::kFeedCardWidth, true));
}

}  // namespace
}  // namespace quelto
