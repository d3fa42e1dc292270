// The two compact views of an activity and their rows: the summary's layout and height, its
// texts with their icons, the default pictures, the joined count followed from any thread, and
// the tap that belongs to the tile alone or, inside a row, to the table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "feed/ActivityFriendJoinedAtomCell.h"
#include "feed/GuessLikeActivityAtomCell.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "support/TestWorld.h"
#include "ui/NSTextAttachment.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

// The summary insets itself by 10 on either side, so a 320 table gives it 300; the friends-joined
// tile takes the full 320.
constexpr double kTableWidth = 320;
// U+FFFC written out as its three UTF-8 bytes, because the label texts below are compared as byte
// strings.
const std::string kAttachment = "\xEF\xBF\xBC";  // the character an inline icon stands on

// Height of one line of system font at `fontSize`. With no limit on width or height the sample
// cannot wrap, so the expected frames follow the font's own metrics instead of fixed numbers.
double lineOf(double fontSize) {
    return QVUtils::computeTextSize("sample", UIFont::systemFontOfSize(fontSize),
                                    CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX))
        .height;
}

// An activity with a title, a start time, an address and `pictures` media files; by default it has
// none. Tests overwrite single fields before handing it to a view.
std::shared_ptr<QVPublishAtom> activity(std::int64_t id, int pictures = 0) {
    auto atom = std::make_shared<QVPublishAtom>();
    atom->id = id;
    atom->type = QVPublishAtom::kTypeActivity;
    atom->title = "周六一起去香山看红叶";
    atom->start_time = "2015-10-24T00:30:00";
    atom->address = "香山公园东门";
    // 3 joined against 2 friends below: the two counts differ so that a tile reading the wrong one
    // shows it in its text.
    atom->joined_count.set(3);
    atom->activityDetails.edit().friends_joined_count = 2;
    std::vector<std::shared_ptr<QVMediaFile>> files;
    for (int i = 0; i < pictures; ++i) {
        auto picture = std::make_shared<QVMediaFile>();
        // Picture ids run 4, 5 and so on, apart from the activity ids 9 to 11 used here, so a
        // default chosen by picture id can be told from one chosen by activity id.
        picture->id = 4 + i;
        picture->type = "0";
        picture->url = "https://127.0.0.1:1/p" + std::to_string(i) + ".jpg";
        files.push_back(picture);
    }
    atom->media_files = files;
    return atom;
}

// A summary standing alone, framed as a row would frame it and already showing `atom`. The height
// is computed from the table's width, not from the view's own 300.
std::shared_ptr<GuessLikeActivityAtomView> summary(const std::shared_ptr<QVPublishAtom>& atom) {
    const double height = GuessLikeActivityAtomView::computeAvitivtyAtomHeight(kTableWidth);
    auto view =
        std::make_shared<GuessLikeActivityAtomView>(CGRectMake(10, 0, kTableWidth - 20, height));
    view->setPublicAtom(atom);
    return view;
}

class ActivityTilesTest : public testing::WorldTest {};

TEST_F(ActivityTilesTest, TheSummaryStacksPictureTitleTimeAndAddressToItsHeight) {
    const double picture = 300 * 9.0 / 16;  // 168.75 for a 320 pt table
    const double line15 = lineOf(15);
    const double line12 = lineOf(12);
    // The 50 is five gaps of 10: above the picture, then below the picture, the title, the time
    // and the address.
    EXPECT_DOUBLE_EQ(GuessLikeActivityAtomView::computeAvitivtyAtomHeight(kTableWidth),
                     picture + 50 + line15 + 2 * line12);
    EXPECT_DOUBLE_EQ(
        ActivityFriendJoinedAtomCell::computeAvitivtyFriendJoinedAtomHeight(kTableWidth), 180);

    auto view = summary(activity(9));
    // Frames are relative to the superview. The shade and the count are measured from the
    // picture's top: the shade starts at 168.75 - 60 = 108.75 and the count at 144.75, both ending
    // on the picture's lower edge at 168.75. The count's width of 290 stops 10 short of the right
    // edge.
    const struct {
        const char* name;
        const UIView* part;
        CGRect frame;
    } parts[] = {
        {"picture", view->imageView(), CGRectMake(0, 10, 300, picture)},
        {"shade", view->joinCountLableBGView(), CGRectMake(0, picture - 60, 300, 60)},
        {"count", view->countLable(), CGRectMake(0, picture - 24, 290, 24)},
        {"title", view->titleLable(), CGRectMake(0, picture + 20, 300, line15)},
        {"time", view->dateLable(), CGRectMake(0, picture + 30 + line15, 300, line12)},
        {"address", view->addressLable(),
         CGRectMake(0, picture + 40 + line15 + line12, 300, line12)},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        EXPECT_EQ(part.part->frame(), part.frame);
    }
    // Being inside the picture, the count moves with it: its y of 144.75 is 154.75 in the summary,
    // since the picture itself starts at 10.
    EXPECT_EQ(view->countLable()->superview(), view->imageView());
    EXPECT_EQ(view->titleLable()->text(), "周六一起去香山看红叶");
    // The 3 is the activity's joined_count, not its count of friends.
    EXPECT_EQ(view->countLable()->text(), "HOME_PAGE_GUESS_YOU_JOIN_COUNT 3");
    // The content ends 10 above the summary's height.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(view->addressLable()->frame()) + 10,
                     GuessLikeActivityAtomView::computeAvitivtyAtomHeight(kTableWidth));

    // In a row: the summary 10 in from either side, then the 16 pt gap.
    auto cell = std::make_shared<GuessLikeActivityAtomCell>(UITableViewCellStyle::Subtitle,
                                                            "GuessLikeActivityAtomCell");
    cell->setTableWidth(kTableWidth);
    cell->setPublicAtom(activity(9));
    const double height = GuessLikeActivityAtomView::computeAvitivtyAtomHeight(kTableWidth);
    EXPECT_EQ(cell->atomView()->frame(), CGRectMake(10, 0, 300, height));
    // The gap starts where the summary ends and spans the full table width, so the whole row is
    // the summary's height plus 16.
    EXPECT_EQ(cell->spView()->frame(), CGRectMake(0, height, 320, 16));
    EXPECT_EQ(cell->spView()->backgroundColor(), UIColor::fromRGB(242, 242, 242));
}

TEST_F(ActivityTilesTest, TimeAndAddressLinesCarryTheirIconAndTwoSpacesWhateverIsMissing) {
    // The expected time goes through the same parser and formatter, which keeps the test
    // independent of how a time is written out. The literal has to parse, as the result is
    // dereferenced at once.
    const std::string start =
        IOS8601::stringWithoutSecondFromDate(*IOS8601::dateFromISO8601("2015-10-24T00:30:00"));
    struct Case {
        const char* name;
        std::optional<std::string> startTime;
        std::optional<std::string> address;
        std::string dateText;
        std::string addressText;
    };
    // A missing address and an unreadable time end the same way: the icon and its two spaces stay,
    // and nothing follows them.
    const Case cases[] = {
        {"both", "2015-10-24T00:30:00", "香山公园东门", kAttachment + "  " + start,
         kAttachment + "  香山公园东门"},
        {"no address", "2015-10-24T00:30:00", std::nullopt, kAttachment + "  " + start,
         kAttachment + "  "},
        {"a time that does not read", "next Saturday", "东门", kAttachment + "  ",
         kAttachment + "  东门"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto atom = activity(9);
        atom->start_time = test.startTime;
        atom->address = test.address;
        auto view = summary(atom);
        // Stops here on an empty text, because the next lines dereference it.
        ASSERT_TRUE(view->dateLable()->attributedText());
        EXPECT_EQ(view->dateLable()->attributedText()->string(), test.dateText);
        EXPECT_EQ(view->addressLable()->attributedText()->string(), test.addressText);
    }
    auto view = summary(activity(9));
    const UIFont font = UIFont::systemFontOfSize(12);
    for (const auto& [label, icon] : {std::pair{view->dateLable(), "home_time.png"},
                                      {view->addressLable(), "home_place.png"}}) {
        // The icon is attached to the first character, so its attributes are found at index 0.
        const TextAttributes first = label->attributedText()->attributesAtIndex(0);
        ASSERT_TRUE(first.attachment);
        EXPECT_EQ(first.attachment->image->name(), icon);
        // A square with the line's height as its side, so the icon scales with the 12 pt font.
        EXPECT_EQ(first.attachment->bounds,
                  CGRectMake(0, font.descender(), font.lineHeight(),
                             font.lineHeight()));  // standing on the descender
    }
}

TEST_F(ActivityTilesTest,
       APictureLoadsOverTheDefaultOfItsIdAndAnActivityWithoutShowsTheDefaultOfItsOwn) {
    const GlobalData& global = GlobalData::sharedInstance();
    struct Case {
        const char* name;
        std::int64_t id;
        int pictures;
        std::string shown;
    };
    // Without pictures the default follows the activity's id. With pictures 4 and 5 on activity 9
    // it follows the first picture's id, 4, and not the 9. That default is checked straight after
    // the activity is set, before the loop is pumped.
    const Case cases[] = {
        {"no pictures, id 9", 9, 0, global.getActivityDefaultImg(9)},
        {"no pictures, id 10", 10, 0, global.getActivityDefaultImg(10)},
        {"no pictures, id 11", 11, 0, global.getActivityDefaultImg(11)},
        {"first picture 4 of activity 9", 9, 2, global.getActivityDefaultImg(4)},
    };
    // Were these two defaults the same image, the last case could not tell the picture's id from
    // the activity's.
    EXPECT_NE(global.getActivityDefaultImg(9), global.getActivityDefaultImg(4));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto atom = activity(test.id, test.pictures);
        // Both tiles are driven through their common base. The summary has already been given the
        // activity by its helper, so the loop sets it a second time, which must leave the same
        // picture.
        const std::vector<std::shared_ptr<QVActivityTileView>> views = {
            summary(atom),
            std::make_shared<ActivityFriendJoinedAtomView>(CGRectMake(0, 0, 320, 180))};
        for (const auto& view : views) {
            view->setPublicAtom(atom);
            ASSERT_TRUE(view->imageView()->image());
            EXPECT_EQ(view->imageView()->image()->name(), test.shown);
        }
    }
}

TEST_F(ActivityTilesTest, TheSummaryFollowsItsActivitysJoinedCountOnTheMainThreadOnly) {
    auto first = activity(9);
    auto view = summary(first);
    // The thread is joined at once, so the change is complete before the label is read: an
    // unchanged label means the update is waiting, not that the thread was slow.
    std::thread([&] { first->joined_count.set(4); }).join();
    EXPECT_EQ(view->countLable()->text(),
              "HOME_PAGE_GUESS_YOU_JOIN_COUNT 3");  // nothing drawn off the main thread
    // Running the main loop delivers the waiting update, and the label moves from 3 to 4.
    world.loop().pump();
    EXPECT_EQ(view->countLable()->text(), "HOME_PAGE_GUESS_YOU_JOIN_COUNT 4");

    // Given another activity, it no longer hears the first, also for a change already posted.
    std::thread([&] { first->joined_count.set(5); }).join();
    // The order matters: the change to 5 is made while the view still shows the first activity,
    // and the loop runs only after the switch. The late update must not write 5 over the second
    // activity's 3.
    auto second = activity(10);
    view->setPublicAtom(second);
    world.loop().pump();
    EXPECT_EQ(view->countLable()->text(), "HOME_PAGE_GUESS_YOU_JOIN_COUNT 3");
    // This time the old activity changes on the main thread, after the switch, so nothing was
    // waiting beforehand.
    first->joined_count.set(6);
    world.loop().pump();
    EXPECT_EQ(view->countLable()->text(), "HOME_PAGE_GUESS_YOU_JOIN_COUNT 3");

    // A view that went hears nothing either.
    std::weak_ptr<UIView> weak = view;
    // The change is made while the view lives and the view is dropped before the loop runs, so the
    // waiting update meets a view that is already gone.
    std::thread([&] { second->joined_count.set(7); }).join();
    view.reset();
    world.loop().pump();
    // Neither the observed count nor the update left in the loop may own the view, or it would
    // outlive the reset.
    EXPECT_TRUE(weak.expired());
}

TEST_F(ActivityTilesTest, ATileAloneHandsItsActivityToTheHostAndInsideARowTheTableDoes) {
    auto atom = activity(9);
    // Shared by the lone tile and both rows, so the final count covers the whole test.
    std::vector<std::shared_ptr<QVPublishAtom>> opened;
    auto tile = std::make_shared<ActivityFriendJoinedAtomView>(CGRectMake(0, 0, 320, 180));
    tile->setPublicAtom(atom);
    ASSERT_TRUE(tile->gesture());
    tile->gesture()->tap();  // no handle yet: nothing
    tile->setShowActivityDetailHandle([&](const auto& shown) { opened.push_back(shown); });
    tile->gesture()->tap();
    // The pointers are compared, so this asks for one call with the very same activity object; the
    // tap made before the handle was set is not caught up on.
    EXPECT_EQ(opened, std::vector{atom});

    const std::vector<std::shared_ptr<QVActivityTileCell>> cells = {
        std::make_shared<GuessLikeActivityAtomCell>(),
        std::make_shared<ActivityFriendJoinedAtomCell>()};
    for (const auto& cell : cells) {
        cell->setTableWidth(kTableWidth);
        cell->setPublicAtom(atom);
        QVActivityTileView* inRow = cell->tileView();
        // The handle is set on purpose: even with one in place, a tile in a row has no recognizer
        // that could call it, which leaves the tap to the table.
        inRow->setShowActivityDetailHandle([&](const auto& shown) { opened.push_back(shown); });
        EXPECT_FALSE(inRow->gesture());
        EXPECT_TRUE(inRow->gestureRecognizers().empty());
        // Reused for another activity, the row keeps its one tile and gap.
        const std::size_t parts = cell->contentView()->subviews().size();
        cell->setPublicAtom(activity(10));
        // The same tile object is kept and given the new activity; a tile added on each reuse
        // would also raise the number of subviews compared next.
        EXPECT_EQ(cell->tileView(), inRow);
        EXPECT_EQ(cell->contentView()->subviews().size(), parts);
        EXPECT_EQ(inRow->atom()->id, 10);
    }
    // Still the single entry from the lone tile: neither row added to it.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ActivityTilesTest, TheFriendsJoinedTileLaysTitleAndFriendsOverThePicturesFoot) {
    auto cell = std::make_shared<ActivityFriendJoinedAtomCell>(UITableViewCellStyle::Subtitle,
                                                               "ActivityFriendJoinedAtomCell");
    cell->setTableWidth(kTableWidth);
    cell->setPublicAtom(activity(9));
    ActivityFriendJoinedAtomView* tile = cell->atomView();
    EXPECT_EQ(tile->frame(), CGRectMake(0, 0, 320, 180));
    EXPECT_EQ(cell->spView()->frame(), CGRectMake(0, 180, 320, 16));  // a row of 196
    EXPECT_EQ(tile->imageView()->frame(), CGRectMake(0, 0, 320, 180));
    EXPECT_EQ(tile->activityNameLable()->text(), "周六一起去香山看红叶");
    EXPECT_EQ(tile->activityNameLable()->frame(), CGRectMake(10, 20, 300, 20));
    // The 2 is friends_joined_count, not the 3 who joined, and here the number comes before the
    // words, unlike in the summary.
    EXPECT_EQ(tile->friendCountLable()->text(), "2 HOME_PAGE_FRIEND_JOIN_COUNT");
    EXPECT_EQ(tile->friendCountLable()->frame(), CGRectMake(10, 40, 300, 20));
    // The friends line sits in a band 60 high at the picture's foot: its y of 40 is 120 + 40 = 160
    // in the tile, and it ends at 180 with the picture.
    EXPECT_EQ(tile->friendCountLable()->superview()->frame(), CGRectMake(0, 120, 320, 60));
}

}  // namespace
}  // namespace quelto
