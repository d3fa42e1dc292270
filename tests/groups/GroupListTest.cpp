// The group list: its letter sections and index, the local search, what a tap on a group does in
// each mode, the applications row with its red point, and the refresh of an empty cache.

#include <gtest/gtest.h>

#include "GroupScreensFixture.h"
#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "groups/GroupApplyViewController.h"
#include "groups/GroupsCell.h"
#include "groups/GroupsViewController.h"
#include "groups/QVGroupApply.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/ChooseContactsViewController.h"
#include "publishing/QVPublishAtom.h"
#include "shell/ViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIButton.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::answer;

class GroupListTest : public testing::GroupScreensTest {
protected:
    // The manager's groups, in the order given (the first given is first in the list).
    void cacheGroups(const std::vector<std::pair<std::int64_t, std::string>>& groups) {
        std::vector<std::shared_ptr<QVGroup>> made;
        for (const auto& [id, name] : groups) {
            made.push_back(group(id, name));
        }
        manager.addGroupsAtom(made);
        settle();
    }

    GroupsViewController& openList(std::shared_ptr<GroupsViewController> list = std::make_shared<GroupsViewController>()) {
        return push(std::move(list));
    }

    static std::vector<std::string> titles(const GroupsViewController& list) {
        std::vector<std::string> shown;
        for (const auto& section : list.sections()) {
            shown.push_back(section.sectionTitle);
        }
        return shown;
    }

    static std::vector<std::string> names(const GroupsViewController& list) {
        std::vector<std::string> shown;
        for (const auto& section : list.sections()) {
            for (const auto& group : section.sectionArray) {
                shown.push_back(group->group_name.get().value_or(""));
            }
        }
        return shown;
    }

    // Types `text` into the search field (in place of what it held).
    static void type(GroupsViewController& list, const std::string& text) {
        UITextField* field = list.searchTextField();
        field->becomeFirstResponder();
        field->setText("");
        field->insertText(text);
    }
};

// Sections by the pinyin's first letter, "#" last; inside a section the manager's order, not the
// names'. The first section's header is not shown; the index jumps to the letter's section.
TEST_F(GroupListTest, GroupsStandInLetterSectionsWithAnIndexThatFindsTheLetter) {
    cacheGroups({{1, "张三"}, {2, "abc"}, {3, "123"}, {4, "赵六"}, {5, "Zoo"}});
    GroupsViewController& list = openList();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"A", "Z", "#"}));
    EXPECT_EQ(names(list), (std::vector<std::string>{"abc", "张三", "赵六", "Zoo", "123"}))
        << "inside a section the manager's order";
    UITableView* table = list.tableView();
    EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 0);
    EXPECT_EQ(table->rectForHeaderInSection(1).size.height, GroupsViewController::kSectionHeaderHeight);
    const auto index = table->sectionIndexTitles();
    ASSERT_EQ(index.size(), 28u);
    EXPECT_EQ(index.front(), "");
    EXPECT_EQ(index.back(), "#");
    EXPECT_EQ(list.tableViewSectionForSectionIndexTitleAtIndex(table, "Z", 26), 1u) << "Z, not the 26th section";
    EXPECT_EQ(list.tableViewSectionForSectionIndexTitleAtIndex(table, "B", 2), 1u) << "the next letter there is";
    EXPECT_EQ(list.tableViewSectionForSectionIndexTitleAtIndex(table, "#", 27), 2u);
}

// The search key is trimmed and lower-cased, and matches the name, its pinyin or its initials;
// a blank key changes nothing; a key that matches nothing shows the empty placeholder; the field
// keeps 20 characters.
TEST_F(GroupListTest, TheSearchFindsGroupsByNamePinyinOrInitials) {
    cacheGroups({{1, "张三"}, {2, "xabcx"}, {3, "读书会"}});
    GroupsViewController& list = openList();
    const struct Case {
        const char* key;
        std::vector<std::string> found;
    } cases[] = {
        {"zs", {"张三"}},   {"zhang", {"张三"}},   {"ZS", {"张三"}},
        {" ABC ", {"xabcx"}}, {"dsh", {"读书会"}}, {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        type(list, c.key);
        EXPECT_TRUE(world.runUntil([&] { return names(list) == c.found; }));
        settle();
        auto* placeholder = list.tableView()->findViewOfType<EmptyDataSetView>();
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->isHidden(), !c.found.empty());
    }
    type(list, "  ");
    settle();
    EXPECT_TRUE(names(list).empty()) << "a blank key leaves the list as it was";
    list.searchTextField()->setText("z");
    list.searchTextField()->deleteBackward();
    settle();
    EXPECT_EQ(names(list).size(), 3u) << "an emptied field shows every group";
    type(list, "一二三四五六七八九十一二三四五六七八九十一二三四五");
    EXPECT_EQ(UTF16::length(list.searchTextField()->text()), GroupsViewController::kSearchMaxLength);
}

// A tap on a group opens its chat, forwards the message or offers the post or card, by what the
// opener set; the same group twice gives the same chat. The avatar opens the group's page.
TEST_F(GroupListTest, ATapOnAGroupActsByTheListsMode) {
    cacheGroups({{3000000001, "徒步队"}});
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    chats.setMessageTaskInserter([](const auto&, const auto&) {});
    std::vector<std::string> heard;
    std::shared_ptr<QVConversation> opened;
    std::vector<ObserverToken> tokens;
    for (const char* name : {ViewController::kConversationMessage, ViewController::kConversationGroupMessage,
                             ChooseContactsViewController::kForwardFriendMessage}) {
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [&, name](const Notification& note) {
            heard.push_back(name);
            if (const auto* conversation = note.objectAs<std::shared_ptr<QVConversation>>()) {
                opened = *conversation;
            }
        }));
    }
    const auto tapGroup = [&](GroupsViewController& list) {
        list.tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
        settle();
    };

    GroupsViewController& mine = openList();
    EXPECT_NE(mine.createButton(), nullptr);
    tapGroup(mine);
    ASSERT_EQ(heard, std::vector<std::string>{ViewController::kConversationMessage});
    const auto first = opened;
    EXPECT_EQ(chats.onChatQueue([&] { return first->toUserOrGroup; }), 3000000001);
    tapGroup(mine);
    EXPECT_EQ(opened, first) << "the same chat again";

    auto forwarding = std::make_shared<GroupsViewController>();
    forwarding->setForwardMessage(QVMessage::generateOutTextMessage("转发", 1, QVConversation::kSingleChat));
    GroupsViewController& forward = openList(forwarding);
    EXPECT_NE(forward.createButton(), nullptr) << "forwarding keeps the create button";
    heard.clear();
    tapGroup(forward);
    EXPECT_EQ(heard, std::vector<std::string>{ChooseContactsViewController::kForwardFriendMessage});
    EXPECT_EQ(chats.getMessages(*first).back()->text, "转发");

    auto sharing = std::make_shared<GroupsViewController>();
    auto card = group(77, "别的群");
    sharing->setForwardGroup(card);
    sharing->setNeedHideCreateNewGroup(true);
    GroupsViewController& share = openList(sharing);
    EXPECT_EQ(share.createButton(), nullptr);
    heard.clear();
    tapGroup(share);
    EXPECT_EQ(heard, std::vector<std::string>{ViewController::kConversationGroupMessage});
    EXPECT_EQ(chats.onChatQueue([&] { return opened->forwardGroup; }), card);

    auto* row = dynamic_cast<GroupsCell*>(share.tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    std::dynamic_pointer_cast<UITapGestureRecognizer>(row->avatarView()->gestureRecognizers().front())->tap();
    settle();
    auto* page = dynamic_cast<RuvuGroupDetailViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->group()->id, 3000000001);
}

// An empty cache is refreshed at once; the answer's groups appear. The applications row clears
// every badge and opens all applications; its red point follows the badges.
TEST_F(GroupListTest, AnEmptyListRefreshesAndTheApplicationsRowFollowsTheBadges) {
    server.route("GET", "/group/", answer(R"([{"id":5,"group_name":"读书会"}])"));
    server.route("GET", "/group/request/", answer("[]"));
    GroupsViewController& list = openList();
    ASSERT_TRUE(world.runUntil([&] { return names(list).size() == 1; }));
    settle();
    EXPECT_TRUE(world.runUntil([&] { return !list.pullToRefreshView()->isAnimating(); }));
    EXPECT_TRUE(list.headerRedPoint()->isHidden());

    auto badge = std::make_shared<QVGroupApply>();
    badge->group = group(5);
    manager.updatePendingApplicationAtom(badge);
    settle();
    EXPECT_FALSE(list.headerRedPoint()->isHidden());

    std::dynamic_pointer_cast<UITapGestureRecognizer>(list.headerRow()->gestureRecognizers().front())->tap();
    settle();
    EXPECT_TRUE(list.headerRedPoint()->isHidden());
    EXPECT_EQ(manager.pendingApplicationCount.get(), 0);
    EXPECT_TRUE(manager.getPendingApplications().empty());
    auto* applications = dynamic_cast<GroupApplyViewController*>(top());
    ASSERT_NE(applications, nullptr);
    EXPECT_EQ(applications->group(), nullptr);
}

}  // namespace
}  // namespace quelto
