// The group picker of an invitation: preselected groups, choosing and unchoosing by rows and by
// the avatar strip, the search laid over the list, and what save and back hand back.

#include <gtest/gtest.h>

#include "GroupScreensFixture.h"
#include "groups/ChooseGroupCell.h"
#include "groups/ChooseGroupSearchView.h"
#include "groups/ChooseGroupViewController.h"
#include "people/ChooseContactsViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIButton.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using Groups = ChooseGroupViewController::Groups;

class GroupPickerTest : public testing::GroupScreensTest {
protected:
    GroupPickerTest() {
        manager.addGroupsAtom({group(1, "阿里"), group(2, "白云"), group(3, "长城"), group(4, "大海")});
        settle();
    }

    std::shared_ptr<QVGroup> cached(std::int64_t id) const { return manager.getChatGroupByID(id); }

    ChooseGroupViewController& openPicker(const Groups& preselected, std::optional<Groups>* result = nullptr) {
        auto picker = std::make_shared<ChooseGroupViewController>();
        picker->setSelectGroups(preselected);
        if (result) {
            picker->setChooseResultHandle([result](const Groups& groups) { *result = groups; });
        }
        return push(picker);
    }

    static ChooseGroupCell* rowOf(ChooseGroupViewController& picker, std::size_t section) {
        return dynamic_cast<ChooseGroupCell*>(picker.getTableView()->cellForRowAtIndexPath(NSIndexPath{section, 0}));
    }

    static void tapAvatar(ChooseGroupViewController& picker, const QVGroup& group) {
        UIView* avatar = picker.previewAvatarOf(group);
        ASSERT_NE(avatar, nullptr);
        std::dynamic_pointer_cast<UITapGestureRecognizer>(avatar->gestureRecognizers().front())->tap();
    }
};

// Preselected groups are marked and stand in the strip in their order, and the list is shorter
// by the strip; a tap on an avatar unchooses its group and the others slide left.
TEST_F(GroupPickerTest, ChosenGroupsStandInTheStripInTheOrderOfChoice) {
    ChooseGroupViewController& picker = openPicker({cached(3), cached(1)});
    EXPECT_FALSE(picker.previewScrollView()->isHidden());
    const double fullHeight = picker.view()->frame().size.height - 64 - 56;
    EXPECT_EQ(picker.getTableView()->frame().size.height, fullHeight - 52);
    EXPECT_EQ(rowOf(picker, 0)->checkImageView()->image()->name(), "btn_sel_select");  // 阿里, A
    EXPECT_EQ(rowOf(picker, 1)->checkImageView()->image()->name(), "btn_sel_default_no_mark");  // 白云, B
    EXPECT_EQ(picker.previewAvatarOf(*cached(3))->frame().origin.x, 10);
    EXPECT_EQ(picker.previewAvatarOf(*cached(1))->frame().origin.x, 60);

    picker.getTableView()->tapRowAtIndexPath(NSIndexPath{1, 0});
    settle();
    EXPECT_EQ(picker.selcectGroupsArray(), (Groups{cached(3), cached(1), cached(2)}));
    EXPECT_EQ(picker.previewScrollView()->contentSize().width, 5 * 10 + 3 * 40);

    UIView* last = picker.previewAvatarOf(*cached(2));
    tapAvatar(picker, *cached(1));
    settle();
    world.clock().advance(std::chrono::milliseconds(200));
    settle();
    EXPECT_EQ(picker.selcectGroupsArray(), (Groups{cached(3), cached(2)}));
    EXPECT_EQ(picker.previewAvatarOf(*cached(1)), nullptr);
    EXPECT_EQ(picker.previewAvatarOf(*cached(2)), last) << "it slides, it is not made again";
    EXPECT_EQ(last->frame().origin.x, 60);
    EXPECT_EQ(rowOf(picker, 0)->checkImageView()->image()->name(), "btn_sel_default_no_mark");
}

// Save hands the chosen list back (empty too) and closes; back closes and hands nothing; the
// contact picker shows how many it got.
TEST_F(GroupPickerTest, SaveHandsTheChoiceBackAndBackHandsNothing) {
    std::optional<Groups> result;
    ChooseGroupViewController& kept = openPicker({cached(2)}, &result);
    kept.cancelAction();
    settle();
    EXPECT_FALSE(result);

    ChooseGroupViewController& emptied = openPicker({cached(2)}, &result);
    emptied.getTableView()->tapRowAtIndexPath(NSIndexPath{1, 0});
    EXPECT_TRUE(emptied.previewScrollView()->isHidden());
    emptied.saveButton()->tap();
    settle();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());

    auto inviting = std::make_shared<ChooseContactsViewController>();
    inviting->contactMode = ChooseContactsViewController::kModeInvite;
    inviting->needShowHeader = true;
    push(inviting);
    inviting->chooseGroupAction();
    settle();
    auto* picker = dynamic_cast<ChooseGroupViewController*>(top());
    ASSERT_NE(picker, nullptr);
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{2, 0});
    picker->saveAction();
    settle();
    ASSERT_TRUE(inviting->inviteGroupsArray());
    EXPECT_EQ(inviting->inviteGroupsArray()->size(), 2u);
    EXPECT_FALSE(inviting->choosedGroupsCountLable()->isHidden());
}

// The search lays its matches over the list; a tap there chooses and the list's marks follow; a
// 21st character is refused; emptying the field takes the results away, keeping the keyboard
// up, and the clear button ends the editing.
TEST_F(GroupPickerTest, TheSearchChoosesOverTheList) {
    ChooseGroupViewController& picker = openPicker({});
    UITextField* field = picker.searchTextField();
    field->becomeFirstResponder();
    field->insertText("cc");
    ASSERT_TRUE(world.runUntil([&] { return picker.searchResultView() != nullptr; }));
    ASSERT_EQ(picker.searchResultView()->resultArray(), (Groups{cached(3)}));
    picker.searchResultView()->tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(picker.selcectGroupsArray(), (Groups{cached(3)}));
    EXPECT_EQ(rowOf(picker, 2)->checkImageView()->image()->name(), "btn_sel_select");

    field->setText("一二三四五六七八九十一二三四五六七八九十");
    EXPECT_FALSE(field->insertText("一"));
    field->setText("c");
    field->deleteBackward();
    settle();
    EXPECT_EQ(picker.searchResultView(), nullptr);
    EXPECT_TRUE(field->isFirstResponder()) << "the next name is typed at once";

    // The clear button takes the results and the keyboard away.
    field->insertText("cc");
    ASSERT_TRUE(world.runUntil([&] { return picker.searchResultView() != nullptr; }));
    EXPECT_FALSE(field->tapClearButton());
    settle();
    EXPECT_EQ(picker.searchResultView(), nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isFirstResponder());
}

// Without any group the placeholder shows.
TEST_F(GroupPickerTest, WithoutGroupsThePlaceholderShows) {
    manager.cleanChatGroups({});
    settle();
    ChooseGroupViewController& picker = openPicker({});
    auto* placeholder = picker.getTableView()->findViewOfType<EmptyDataSetView>();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(placeholder->isHidden());
}

}  // namespace
}  // namespace quelto
