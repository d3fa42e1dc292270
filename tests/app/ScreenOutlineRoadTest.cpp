// The terminal's outline on the screens themselves, with the sample service's friends and groups,
// driven by the commands a person types: the contact picker's ticks, its strip of the chosen and
// its search laid over the list; the group page's switches by their labels; the address-book
// import's search.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "groups/QVGroup.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/ChooseContactsViewController.h"
#include "people/ImportViewController.h"
#include "people/QVContactsManager.h"
#include "services/AddressBook.h"
#include "ui/ScreenOutline.h"
#include "ui/TerminalScreen.h"

namespace quelto {
namespace {

class ScreenOutlineRoadTest : public testing::SampleServiceTest {
protected:
    ScreenOutlineRoadTest() { signInWithFriendsForDrawing(*screens.stack); }

    std::string outline() const { return ScreenOutline::of(*screens.window).text(); }

    // How often the outline shows `text`.
    std::size_t shownTimes(const std::string& text) const {
        const std::string shown = outline();
        std::size_t times = 0;
        for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) {
            ++times;
        }
        return times;
    }

    // Runs a typed command, then the app until the outline shows `awaited`.
    void step(const std::string& command, const std::string& awaited) {
        terminal.perform(command);
        EXPECT_TRUE(world.runUntil([&] { return outline().find(awaited) != std::string::npos; }))
            << command << " does not show " << awaited << "\n"
            << outline() << said.str();
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
    std::ostringstream said;
    TerminalScreen terminal{*screens.window, said, [] {}};
};

// Each row says whether it is ticked; the chosen line up in the strip, by name; a search's
// results hide the list under them, so a name shows once.
TEST_F(ScreenOutlineRoadTest, TheContactPickerListsItsTicksItsStripAndOnlyTheResultsOfASearch) {
    screens.stack->pushViewController(std::make_shared<ChooseContactsViewController>(), false);
    step("show", "  row \"阿杰\" not ticked\n");
    step("tap 阿杰", "  row \"阿杰\" ticked\n");
    EXPECT_EQ(shownTimes("  picture \"阿杰\"\n"), 1u) << outline();
    step("tap 王芳", "  row \"王芳\" ticked\n");
    step("tap 搜索好友", "focused");
    step("type w", "  row \"张伟\" not ticked\n");
    EXPECT_EQ(shownTimes("row \"王芳\""), 1u) << "the list under the results" << outline();
    EXPECT_EQ(shownTimes("row \"阿杰\""), 0u) << outline();
    // The strip's avatar goes before the row, and a second tap unticks where it shows.
    step("tap 王芳", "  row \"王芳\" not ticked\n");
    EXPECT_EQ(shownTimes("picture \"王芳\""), 0u) << outline();
}

// The page's switches go by the titles of their rows.
TEST_F(ScreenOutlineRoadTest, TheGroupPagesSwitchesAreTappedByTheirLabels) {
    bool groups = false;
    QVContactsManager::sharedInstance().requestChatsGroupsFromServer([&](bool) { groups = true; });
    ASSERT_TRUE(world.runUntil([&] { return groups; }));
    QVGroup owned;
    owned.id = 3001;
    RuvuGroupDetailViewController::openSeenGroup(screens.stack.get(), owned);
    step("show", "  switch \"勿扰模式\" off\n");
    step("tap 勿扰模式", "  switch \"勿扰模式\" on\n");
    for (int swipes = 0; swipes < 3 && outline().find("switch \"加群需要验证\"") == std::string::npos; ++swipes) {
        step("swipe up", "");
    }
    step("show", "  switch \"加群需要验证\" on\n");
    step("tap 加群需要验证", "  switch \"加群需要验证\" off\n");
    EXPECT_EQ(said.str().find("! "), std::string::npos) << said.str();
}

TEST_F(ScreenOutlineRoadTest, TheImportsSearchHidesTheListUnderIt) {
    AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Authorized);
    AddressBook::defaultAddressBook().setContacts(std::vector<AddressBookContact>{
        {"", "", "", "刘洋", {"13900139006"}}, {"", "", "", "赵敏", {"13900139005"}}});
    screens.stack->pushViewController(std::make_shared<ImportViewController>(), false);
    step("show", "  row \"赵敏 | Quelto: 赵敏\"\n");
    step("tap 搜索好友", "focused");
    step("type 9006", "  row \"刘洋 | Quelto: 刘洋\"\n");
    EXPECT_EQ(shownTimes("刘洋 |"), 1u) << outline();
    EXPECT_EQ(shownTimes("赵敏"), 0u) << outline();
}

}  // namespace
}  // namespace quelto
