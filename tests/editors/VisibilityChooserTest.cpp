// The visibility chooser: which rows show as chosen (built-in audiences by name, friend groups
// by id, also after the refresh made new group objects), what a tap does to the selection, and
// what save and back hand to the editor, and the line under each row.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editors/EditorTestWorld.h"
#include "editors/PermissionCell.h"
#include "editors/PermissionViewController.h"
#include "BaseUI-Kit/QVBtn.h"
#include "foundation/LocalizedStringTable.h"
#include "support/Screenshots.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using Groups = PermissionViewController::Groups;

// Opens the visibility chooser on a navigation stack against a fake groups answer, then compares
// its rows, its selection and what it hands back. The fixture's open passes in a selection and a
// result handler and waits for the refresh to end. After that tapRow finds a row by its label,
// ticked reads the marks from the cells, and results gathers what saving delivers. A case that
// needs groups before the refresh calls useVisibilityGroups ahead of open. The matching rule is
// checked apart from the screen, on pairs of groups built by hand.
std::shared_ptr<QVGroup> group(std::int64_t id, const std::string& name, bool builtIn) {
    auto made = fromJsonText<QVGroup>(R"({"id": )" + std::to_string(id) + "}");
    made->group_name.set(name);
    made->group_private = builtIn;
    return made;
}

// The groups' answer of the server: three built-in audiences and two friend groups.
std::string groupsAnswer() {
    nlohmann::json data = nlohmann::json::array();
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
             {1, "public"}, {2, "friends"}, {3, "private"}, {11, "同事"}, {12, "家人"}}) {
        data.push_back({{"id", id}, {"group_name", name}});
    }
    return nlohmann::json{{"meta", {{"code", 200}}}, {"count", 5}, {"page", {{"total_page", 1}}}, {"data", data}}.dump();
}

class VisibilityChooserTest : public testing::EditorTestWorld {
protected:
    // The route has to stand before a chooser is pushed, because opening one sends the request. A
    // case can set the same route again before open to get another answer.
    VisibilityChooserTest() { server.route("GET", "/friend/group/", FakeResponse::json(groupsAnswer())); }

    // The chooser on the stack with `selection`, once its refresh came back.
    std::shared_ptr<PermissionViewController> open(const Groups& selection) {
        chooser = std::make_shared<PermissionViewController>();
        // Selection and handler go in before the push, so the chooser already has both when its
        // refresh starts.
        chooser->setSelectGroupArray(selection);
        chooser->setResultHandle([this](const Groups& groups) { results.push_back(groups); });
        push(chooser);
        // The refresh replaces the group objects, so reading rows earlier could see the old ones.
        // The wait also ends after a failed refresh, which the empty-list case needs.
        EXPECT_TRUE(world.runUntil([&] { return !chooser->pullToRefreshView()->isAnimating(); }));
        pump();
        return chooser;
    }
    std::vector<std::string> ticked() {
        std::vector<std::string> names;
        for (std::size_t row = 0; row < chooser->tableView()->numberOfRowsInSection(0); ++row) {
            // The mark is read from the cell and not from the selection, so a row that was not
            // redrawn after a tap shows up as a difference.
            auto* cell = dynamic_cast<PermissionCell*>(chooser->tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
            if (cell && cell->groupSelected()) {
                names.push_back(cell->nameLabel()->text());
            }
        }
        return names;
    }
    std::size_t rowOf(const std::string& name) {
        for (std::size_t row = 0; row < chooser->tableView()->numberOfRowsInSection(0); ++row) {
            auto* cell = dynamic_cast<PermissionCell*>(chooser->tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
            if (cell && cell->nameLabel()->text() == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << name;
        // The failure is already recorded here; row 0 is just a valid return value, so tapRow goes
        // on to tap the first row.
        return 0;
    }
    void tapRow(const std::string& name) { chooser->tableView()->tapRowAtIndexPath(NSIndexPath{0, rowOf(name)}); }

    std::shared_ptr<PermissionViewController> chooser;
    std::vector<Groups> results;
};

TEST_F(VisibilityChooserTest, BuiltInAudiencesMatchByNameAndFriendGroupsById) {
    struct Case {
        std::shared_ptr<QVGroup> row;
        std::shared_ptr<QVGroup> chosen;
        bool match;
    };
    // Both sides must agree on group_private first. Built-in groups then compare names, so ids 1
    // and 9 match under one name, while friend groups compare ids, so 11 matches 11 after a
    // rename. In the last pair 4294967307 is 2^32 + 11, which would turn into 11 if an id were cut
    // to 32 bits.
    const Case cases[] = {
        {group(1, "POST_PERMISSION_PUBLIC", true), group(9, "POST_PERMISSION_PUBLIC", true), true},
        {group(1, "POST_PERMISSION_PUBLIC", true), group(1, "POST_PERMISSION_FRIEND", true), false},
        {group(11, "同事", false), group(11, "改名了", false), true},
        {group(11, "同事", false), group(12, "同事", false), false},
        {group(11, "同事", false), group(11, "同事", true), false},
        {group(2, "同名", true), group(2, "同名", false), false},
        // Ids past 32 bits stay apart.
        {group(4294967307, "大", false), group(11, "大", false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row->group_name.get().value_or("") + " / " + c.chosen->group_name.get().value_or(""));
        EXPECT_EQ(PermissionViewController::groupsMatch(*c.row, *c.chosen), c.match);
    }
}

TEST_F(VisibilityChooserTest, TheRefreshKeepsThePostsGroupsTickedAndTapsFollowTheAudienceRules) {
    useVisibilityGroups();
    // This copy keeps the old group objects alive through the refresh, so the pointer comparison
    // below really tells old from new.
    const Groups fromPost = QVContactsManager::sharedInstance().getFriendsGroups();
    open({fromPost[0]});
    EXPECT_EQ(server.requestCount(), 1u) << "refreshed on opening";
    EXPECT_NE(QVContactsManager::sharedInstance().getFriendsGroups()[0], fromPost[0]) << "new objects";
    EXPECT_EQ(ticked(), (std::vector<std::string>{"POST_PERMISSION_PUBLIC"}));

    struct Tap {
        const char* row;
        std::vector<std::string> ticked;
    };
    // The taps build on each other, starting from the ticked public audience. Friend groups add
    // up, a built-in audience replaces whatever was chosen, and a friend group replaces a built-in
    // one. The second tap on 家人 in a row unticks it and leaves nothing chosen.
    const Tap taps[] = {
        {"同事", {"同事"}},
        {"家人", {"同事", "家人"}},
        {"POST_PERMISSION_FRIEND", {"POST_PERMISSION_FRIEND"}},
        {"家人", {"家人"}},
        {"家人", {}},
        {"POST_PERMISSION_PRIVATE", {"POST_PERMISSION_PRIVATE"}},
        {"POST_PERMISSION_PUBLIC", {"POST_PERMISSION_PUBLIC"}},
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.row);
        tapRow(tap.row);
        EXPECT_EQ(ticked(), tap.ticked);
        std::vector<std::string> selection;
        // The selection is compared in order as well, so 同事 must stay ahead of 家人, the order in
        // which they were tapped.
        for (const auto& chosen : chooser->selectGroupArray()) {
            selection.push_back(chosen->group_name.get().value_or(""));
        }
        EXPECT_EQ(selection, tap.ticked);
    }
    chooser->saveButton()->tap();
    pump();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[0][0]->id, 1);
    EXPECT_EQ(top(), root.get());
}

TEST_F(VisibilityChooserTest, AnEmptySelectionIsRefusedAndBackHandsNothingBack) {
    useVisibilityGroups();
    const Groups fromPost = QVContactsManager::sharedInstance().getFriendsGroups();
    // Index 3 is 同事, the first friend group after the three built-in audiences, so the tap below
    // unticks the sole choice.
    Groups selection{fromPost[3]};
    open(selection);
    tapRow("同事");
    EXPECT_EQ(selection.size(), 1u) << "the caller's list never changes";
    chooser->saveButton()->tap();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"POST_PERMISSION_NO_SELECT"}));
    EXPECT_EQ(top(), chooser.get());
    // With 家人 chosen the selection could be saved again, so the empty results after going back
    // come from leaving and not from the refusal.
    tapRow("家人");
    chooser->cancelAction();
    pump();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(top(), root.get());
}

TEST_F(VisibilityChooserTest, WithoutGroupsAFailedRefreshShowsTheEmptyList) {
    // Replaces the fixture's good answer before open sends the request. No groups were set up
    // beforehand, so the failure leaves no rows to fall back on.
    server.route("GET", "/friend/group/", FakeResponse::json(R"({"meta": {"code": 500}})", 500));
    open({});
    auto* empty = chooser->view()->findViewOfType<EmptyDataSetView>();
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->titleLabel()->text(), "FRIEND_NO_GROUP");
    EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 0u);
}

TEST_F(VisibilityChooserTest, Draws) {
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    useVisibilityGroups();
    open({QVContactsManager::sharedInstance().getFriendsGroups()[3]});
    ASSERT_EQ(ticked(), (std::vector<std::string>{"同事"}));
    const testing::Drawing drawing = testing::saveScreenshot(*window, "groups");

    // A light grey line parts the first row from the second, across the row's width.
    auto* first = chooser->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_NE(first, nullptr);
    const CGRect row = drawing.frameOf(*first);
    // The strip is the lowest half point of the first row.
    const CGRect bottom = CGRectMake(row.origin.x, CGRectGetMaxY(row) - 0.5, row.size.width, 0.5);
    const int pixelsAcross = static_cast<int>(row.size.width * testing::Drawing::kScale);
    // Nine tenths of the width must be grey: a strip 640 pixels across needs more than 576.
    // Multiplying before dividing keeps the integer arithmetic from rounding 9 / 10 down to 0.
    EXPECT_GT(drawing.pixelsNear(UIColor::lightGrayColor(), bottom, 12), pixelsAcross * 9 / 10);
}

}  // namespace
}  // namespace quelto
