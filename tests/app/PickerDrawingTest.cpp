// The contact picker and the share-to-chat chooser with the sample service's friends and
// chats, drawn as a person sees them (written when QUELTO_SCREENSHOTS names a folder).

#include <gtest/gtest.h>

#include <memory>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "chat/QVChatsManager.h"
#include "chat/ShareToSearchView.h"
#include "chat/ShareToViewController.h"
#include "chat/SharetoViewCell.h"
#include "foundation/LocalizedStringTable.h"
#include "people/ChooseContactSearchView.h"
#include "people/ChooseContactsViewController.h"
#include "people/ImportViewController.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "services/AddressBook.h"
#include "support/Screenshots.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

// Drives the contact picker, the chat chooser and the address-book import by taps and typed text,
// and checks what each step leaves on the screen. A test pushes its controller, waits with
// runUntil where an answer or a result view comes later, and calls draw, which empties the loop
// and lays the window out before saving. The search steps share one order: focus the field, insert
// the text, wait for the result view, then draw. Data a screen depends on, such as drained
// messages or address-book contacts, is put in place before its controller is made.
class PickerDrawingTest : public testing::SampleServiceTest {
protected:
    PickerDrawingTest() {
        signInWithFriendsForDrawing(*screens.stack);
    }

    testing::Drawing draw(const char* name) {
        while (world.loop().pump() > 0) {
        }
        screens.window->layoutIfNeeded();
        return testing::saveScreenshot(*screens.window, name);
    }

    // The first row of search results; the keyboard covers the foot of the results.
    static UIView* firstResult(UIView& results) {
        UIView* row = results.findViewOfType<UITableView>()->cellForRowAtIndexPath(NSIndexPath{0, 0});
        // A non-fatal check, since gtest's ASSERT macros only work in functions returning void;
        // the fallback below still gives callers a valid reference.
        EXPECT_NE(row, nullptr);
        return row ? row : &results;
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(PickerDrawingTest, ThePickerWithChosenFriendsAndASearch) {
    auto picker = std::make_shared<ChooseContactsViewController>();
    picker->needShowHeader = true;
    picker->needF2FMenu = true;
    screens.stack->pushViewController(picker, false);
    EXPECT_TRUE(draw("picker").showsText("阿杰"));

    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{2, 0});
    // The preview of the chosen friends has to be visible after the two taps, before its drawing
    // is checked.
    EXPECT_FALSE(picker->previewScrollView()->isHidden());
    EXPECT_TRUE(draw("picker-two-chosen").shows(*picker->previewScrollView()));

    picker->searchTextField()->becomeFirstResponder();
    picker->searchTextField()->insertText("wf");
    // The result view may be null right after the typing, and the lines below dereference it.
    ASSERT_TRUE(world.runUntil([&] { return picker->searchResultView() != nullptr; }));
    // Latin letters find a Chinese name by its initials, as "wf" does for 王芳 (Wang Fang); exactly
    // one friend may match.
    ASSERT_EQ(picker->searchResultView()->resultArray().size(), 1u);
    EXPECT_TRUE(draw("picker-search").shows(*firstResult(*picker->searchResultView())));
}

TEST_F(PickerDrawingTest, TheChooserWithTheSampleChats) {
    // The three conversations come from the messages waiting at the service, so these are drained
    // before the count and before the chooser opens.
    drainWaitingMessages();
    ASSERT_EQ(QVChatsManager::sharedInstance().getConversations().size(), 3u);
    auto chooser = std::make_shared<ShareToViewController>();
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 8116;
    chooser->setShareToAtom(post);
    screens.stack->pushViewController(chooser, false);
    // The row may not be laid out yet, or may be another kind of cell: the cast then gives null
    // and the wait goes on. An empty title also counts as not ready, so the picture is not taken
    // before the name is in.
    const auto titleShown = [&] {
        auto* row = dynamic_cast<SharetoViewCell*>(chooser->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 1}));
        return row && !row->nicknameLable()->text().empty();
    };
    ASSERT_TRUE(world.runUntil(titleShown));
    const auto drawn = draw("chooser");
    EXPECT_TRUE(drawn.showsText("阿杰"));
    EXPECT_TRUE(drawn.showsText("王芳"));

    chooser->searchTextField()->becomeFirstResponder();
    chooser->searchTextField()->insertText("阿");
    ASSERT_TRUE(world.runUntil([&] { return chooser->searchResultView() != nullptr; }));
    EXPECT_TRUE(draw("chooser-search").shows(*firstResult(*chooser->searchResultView())));
}

// The address-book import over the sample service's numbers: strangers to add, a request to
// accept, friends, and the search by number.
TEST_F(PickerDrawingTest, TheImportList) {
    // Access is granted and the contacts are set before the controller exists, so its first read
    // finds both.
    AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Authorized);
    // The numbers are written in different ways, with a country code, dashes, spaces or plain
    // digits, and five must be matched despite that. The sixth, 13700000000, is the one left out
    // of the expected count.
    AddressBook::defaultAddressBook().setContacts(std::vector<AddressBookContact>{
        {"", "", "", "刘洋", {"+86 139-0013-9006"}}, {"", "", "", "赵敏", {"139 0013 9005"}},
        {"", "", "", "芳芳", {"13900139003"}},       {"", "", "", "孙丽", {"13900139007"}},
        {"", "", "", "陈杰", {"13900139002"}},       {"", "", "", "路人", {"13700000000"}},
    });
    auto import = std::make_shared<ImportViewController>();
    screens.stack->pushViewController(import, false);
    ASSERT_TRUE(world.runUntil([&] { return !import->resultArray().empty(); }));
    // The wait above ends at the first non-empty result, so this count relies on the matches
    // arriving together.
    EXPECT_EQ(import->resultArray().size(), 5u) << "all but the number nobody has";
    const auto drawn = draw("import");
    EXPECT_TRUE(drawn.showsText("刘洋"));
    // Looked up by its key, so the check follows the string table instead of fixed wording.
    EXPECT_TRUE(drawn.showsText(NSLocalizedString("FRIEND_STATUS_PENDING")));
    EXPECT_TRUE(drawn.shows(*import->searchView()));

    import->searchTextField()->becomeFirstResponder();
    import->searchTextField()->insertText("9006");
    // The typed 9006 is the end of 刘洋's number, 139-0013-9006.
    ASSERT_TRUE(world.runUntil([&] { return import->searchResultView() != nullptr; }));
    EXPECT_TRUE(draw("import-search").shows(*import->searchResultView()));
}

}  // namespace
}  // namespace quelto
