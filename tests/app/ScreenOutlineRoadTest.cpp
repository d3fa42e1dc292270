// The terminal's outline on the screens themselves, with the sample service's friends and groups,
// driven by the commands a person types: the contact picker's ticks, its strip of the chosen and
// its search laid over the list; the group page's switches by their labels; the address-book
// import's search.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "groups/QVGroup.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/ChooseContactsViewController.h"
#include "people/ImportViewController.h"
#include "people/QVContactsManager.h"
#include "services/AddressBook.h"
#include "support/TerminalProblems.h"
#include "ui/ScreenOutline.h"
#include "ui/TerminalScreen.h"

namespace quelto {
namespace {

class ScreenOutlineRoadTest : public testing::SampleServiceTest {
protected:
    ScreenOutlineRoadTest() { signInWithFriendsForDrawing(*screens.stack); }

    std::string outline() const { return ScreenOutline::of(*screens.window).text(); }
    bool shows(const std::string& text) const { return outline().find(text) != std::string::npos; }

    // How often the outline shows `text`.
    std::size_t shownTimes(const std::string& text) const {
        const std::string shown = outline();
        std::size_t times = 0;
        for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) {
            ++times;
        }
        return times;
    }

    // Runs a typed command, then the app until `done` holds.
    void step(const std::string& command, const std::function<bool()>& done) {
        terminal.perform(command);
        EXPECT_TRUE(world.runUntil(done)) << command << "\n"
                                          << testing::problemsThen(said.str()) << "the screen now:\n" << outline();
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
    std::ostringstream said;
    TerminalScreen terminal{*screens.window, said, [] {}};
};

// Each row says whether it is ticked; the chosen line up in the strip, by name; a search's
// results hide the list under them, so a name shows once.
TEST_F(ScreenOutlineRoadTest, TheContactPickerListsItsTicksItsStripAndOnlyTheResultsOfASearch) {
    screens.stack->pushViewController(std::make_shared<ChooseContactsViewController>(), false);
    step("show", [&] { return shows("  row \"阿杰\" not ticked\n"); });
    step("tap 阿杰", [&] { return shows("  row \"阿杰\" ticked\n"); });
    EXPECT_EQ(shownTimes("  picture \"阿杰\"\n"), 1u) << outline();
    step("tap 王芳", [&] { return shows("  row \"王芳\" ticked\n"); });
    step("tap 搜索好友", [&] { return shows("focused"); });
    step("type w", [&] { return shownTimes("row \"阿杰\"") == 0; });
    EXPECT_EQ(shownTimes("  row \"王芳\" ticked\n"), 1u) << outline();
    EXPECT_EQ(shownTimes("  row \"张伟\" not ticked\n"), 1u) << outline();
    // The strip's avatar goes before the row, and a second tap unticks where it shows.
    step("tap 王芳", [&] { return shows("  row \"王芳\" not ticked\n"); });
    EXPECT_EQ(shownTimes("picture \"王芳\""), 0u) << outline();
    EXPECT_EQ(said.str().find("! "), std::string::npos) << testing::problemsThen(said.str());
}

// The page's switches go by the titles of their rows.
TEST_F(ScreenOutlineRoadTest, TheGroupPagesSwitchesAreTappedByTheirLabels) {
    bool groups = false;
    QVContactsManager::sharedInstance().requestChatsGroupsFromServer([&](bool) { groups = true; });
    ASSERT_TRUE(world.runUntil([&] { return groups; }));
    const std::shared_ptr<QVGroup> group = QVContactsManager::sharedInstance().getChatGroupByID(3001);
    ASSERT_TRUE(group);
    RuvuGroupDetailViewController::openSeenGroup(screens.stack.get(), *group);
    step("show", [&] { return shows("  switch \"勿扰模式\" off\n"); });
    // Each change waits for the service's yes, under the page's waiting view.
    step("tap 勿扰模式", [&] {
        const auto membership = group->member_info.get();
        return membership && membership->disturb_mode.value_or(false);
    });
    EXPECT_TRUE(shows("  switch \"勿扰模式\" on\n")) << outline();
    for (int swipes = 0; swipes < 3 && !shows("switch \"加群需要验证\""); ++swipes) {
        step("swipe up", [] { return true; });
    }
    step("show", [&] { return shows("  switch \"加群需要验证\" on\n"); });
    step("tap 加群需要验证", [&] { return !group->apply_mode.value_or(true); });
    EXPECT_TRUE(shows("  switch \"加群需要验证\" off\n")) << outline();
    EXPECT_EQ(said.str().find("! "), std::string::npos) << testing::problemsThen(said.str());
}

TEST_F(ScreenOutlineRoadTest, TheImportsSearchHidesTheListUnderIt) {
    AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Authorized);
    AddressBook::defaultAddressBook().setContacts(std::vector<AddressBookContact>{
        {"", "", "", "刘洋", {"13900139006"}}, {"", "", "", "赵敏", {"13900139005"}}});
    screens.stack->pushViewController(std::make_shared<ImportViewController>(), false);
    step("show", [&] { return shows("  row \"赵敏 | Quelto: 赵敏\"\n"); });
    step("tap 搜索好友", [&] { return shows("focused"); });
    step("type 9006", [&] { return shownTimes("赵敏") == 0; });
    EXPECT_EQ(shownTimes("  row \"刘洋 | Quelto: 刘洋\"\n"), 1u) << outline();
}

}  // namespace
}  // namespace quelto
