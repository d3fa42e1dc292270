// The editors' picture grids: five cells a row, the add cell and the tip of the editable one,
// and a tap on a picture that asks the screen underneath for the browser.

#include <gtest/gtest.h>

#include "BaseUI-Kit/QVImageView.h"
#include "editors/EditorTestWorld.h"
#include "editors/PickerImageGridView.h"
#include "editors/PickerImageView.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

// Gives grids posts whose files carry nothing but a type, then compares the frames of the cells,
// the tip and the grid itself with worked-out numbers. Each grid gets its post through setAtom()
// and is laid out by updateUI(), so a changed post needs both calls again. The tap test follows
// the data the other way: from a cell through the notification center back to the file and the
// post it stands for.
std::shared_ptr<QVMediaFile> media(const char* type) {
    auto file = std::make_shared<QVMediaFile>();
    file->type = type;
    return file;
}

// With `clipFirst` a file of type "2" leads the list, which shifts each picture one place against
// its cell.
std::shared_ptr<QVPublishAtom> postWith(std::size_t pictures, bool clipFirst = false) {
    auto post = std::make_shared<QVPublishAtom>();
    std::vector<std::shared_ptr<QVMediaFile>> files;
    if (clipFirst) {
        files.push_back(media("2"));
    }
    for (std::size_t i = 0; i < pictures; ++i) {
        files.push_back(media("0"));
    }
    post->media_files = files;
    return post;
}

class PictureGridTest : public testing::EditorTestWorld {};

TEST_F(PictureGridTest, TheEditableGridPlacesPicturesTheAddCellAndTheTip) {
    // Five cells of 60 with four gaps of 5 fill the width of 320, so columns start every 65 and
    // rows at 5 and 70. Two rows take 5 + 2 * 65 = 135, and the tip adds 20 for 155. The add cell
    // takes the place after the last picture: with 8 pictures that is column 3 of the second row,
    // x = 3 * 65 = 195. At nine pictures it is gone.
    struct Case {
        std::size_t pictures;
        double gridHeight;
        std::optional<CGRect> addCell;
        // The tip has its own key when one place is left, at eight pictures; at nine the usual key
        // is back.
        const char* tip;
    };
    // 320 wide: cells of 60, one row 70 high, with the tip 90.
    const Case cases[] = {
        {0, 90, CGRectMake(0, 5, 60, 60), "POST_LEAVE_IMAGES_TIP"},
        {4, 90, CGRectMake(260, 5, 60, 60), "POST_LEAVE_IMAGES_TIP"},
        {5, 155, CGRectMake(0, 70, 60, 60), "POST_LEAVE_IMAGES_TIP"},
        {8, 155, CGRectMake(195, 70, 60, 60), "POST_LEAVE_IMAGE_TIP"},
        {9, 155, std::nullopt, "POST_LEAVE_IMAGES_TIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        auto grid = std::make_shared<PickerImageView>(CGRectMake(10, 100, 320, 90));
        int layouts = 0;
        grid->setFrameHandle([&] { ++layouts; });
        grid->setAtom(postWith(c.pictures));
        grid->updateUI();
        EXPECT_EQ(layouts, 1);
        // Only the height follows the pictures; origin and width stay as they were given.
        EXPECT_EQ(grid->frame(), CGRectMake(10, 100, 320, c.gridHeight));
        EXPECT_EQ(grid->imageCells().size(), c.pictures);
        if (c.pictures > 0) {
            EXPECT_EQ(grid->imageCells().back()->frame(),
                      PickerImageGridView::slotFrame(c.pictures - 1, 320));
        }
        ASSERT_EQ(grid->addCell() != nullptr, c.addCell.has_value());
        if (c.addCell) {
            EXPECT_EQ(grid->addCell()->frame(), *c.addCell);
        }
        EXPECT_EQ(grid->tipLable()->text(), c.tip);
        EXPECT_EQ(grid->tipLable()->frame(), CGRectMake(0, c.gridHeight - 20, 320, 20));
    }
}

TEST_F(PictureGridTest, TheReadOnlyGridHasNoAddCellAndIsFiveHighWithoutPictures) {
    auto grid = std::make_shared<PickerImageGridView>(CGRectMake(11, 0, 320, 50));
    grid->setAtom(postWith(0));
    grid->updateUI();
    EXPECT_EQ(grid->frame().size.height, 5);
    grid->setAtom(postWith(6));
    grid->updateUI();
    // Six pictures need two rows: 5 + 2 * 65 = 135, without the 20 for a tip. The same grid is
    // used again, so its earlier height must not linger.
    EXPECT_EQ(grid->frame().size.height, 135);
    EXPECT_EQ(grid->imageCells().size(), 6u);
}

TEST_F(PictureGridTest, ATapOnAPictureAsksForTheBrowserWithThatPictureAndTheAddCellRunsTheHandle) {
    const auto post = postWith(2, true);
    auto grid = std::make_shared<PickerImageView>(CGRectMake(0, 0, 320, 90));
    int adds = 0;
    grid->setAddHandle([&] { ++adds; });
    grid->setAtom(post);
    grid->updateUI();
    std::vector<QVViewController::PostPictureObject> asked;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QVViewController::kImageBrowerSelectionAction, [&](const Notification& note) {
            // The pair is copied out of the notification, so it can be read after the posting is
            // over.
            asked.push_back(*note.objectAs<QVViewController::PostPictureObject>());
        });
    static_cast<UITapGestureRecognizer&>(*grid->imageCells()[0]->gestureRecognizers().front()).tap();
    ASSERT_EQ(asked.size(), 1u);
    // A clip gets no cell, so cell 0 stands for index 1 of the post's files.
    EXPECT_EQ(asked[0].first, (*post->media_files)[1]) << "the first picture, not the clip before it";
    EXPECT_EQ(asked[0].second, post);
    static_cast<UITapGestureRecognizer&>(*grid->addCell()->gestureRecognizers().front()).tap();
    EXPECT_EQ(adds, 1);
}

}  // namespace
}  // namespace quelto
