// The member screens of a group: the member list (who is listed where, the row buttons, the
// menu of each role, the search, rebuilding on the manager's count), the administrator editor,
// adding friends and removing members with their strips, and the ownership transfer with the
// leave that follows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "GroupScreensFixture.h"
#include "core/QVUtils.h"
#include "groups/AddGroupMemberViewController.h"
#include "groups/DeleteMemberViewController.h"
#include "groups/GroupMemberButton.h"
#include "groups/GroupMemberCell.h"
#include "groups/GroupMemberViewController.h"
#include "groups/ModifyAdminViewController.h"
#include "groups/TransferOwnerViewController.h"
#include "people/AddFriendRequestViewController.h"
#include "people/QVFriend.h"
#include "services/Reachability.h"
#include "ui/ActionSheet.h"
#include "ui/TerminalScreen.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace member_screens_tests {

using testing::answer;
using testing::FakeResponse;
using json = nlohmann::json;

constexpr std::int64_t kGroup = 5;
constexpr std::int64_t kMyMember = kGroup + 900;

class GroupMemberScreensTest : public testing::GroupScreensTest {
protected:
    // The viewer (user 1) in `role`, the owner 张三 (user 10), the administrator 李四 (11), the
    // members 王五 (12, a friend), 7号 (13) and Anna (14, a friend called "阿娜" by the viewer).
    std::shared_ptr<QVGroup> groupWithMembers(std::optional<std::int32_t> role, bool viewerIsOwner = false) {
        auto cached = cachedGroup(kGroup, role);
        const auto add = [&](std::int64_t memberID, std::int64_t userID, const char* nickname, std::int32_t memberRole) {
            auto made = member(memberID, userID);
            made->user->nickname = nickname;
            made->group_role = memberRole;
            manager.insertMembers({made}, cached);
        };
        if (!viewerIsOwner) {
            add(10, 10, "张三", 0);
        }
        add(11, 11, "李四", 1);
        add(12, 12, "王五", 2);
        add(13, 13, "7号", 2);
        add(14, 14, "Anna", 2);
        auto mine = member(kMyMember, kMe);
        mine->user->nickname = "我";
        mine->group_role = role;
        manager.insertMembers({mine}, cached);
        cached->member_info.set(manager.getMember(kMyMember, *cached));
        settle();
        return cached;
    }

    void makeFriends() {
        auto wang = std::make_shared<QVFriend>();
        wang->id = 501;
        wang->status = 0;
        wang->friend_info = manager.getMember(12, *manager.getChatGroupByID(kGroup))->user;
        auto anna = std::make_shared<QVFriend>();
        anna->id = 502;
        anna->status = 0;
        anna->alias = "阿娜";
        anna->friend_info = manager.getMember(14, *manager.getChatGroupByID(kGroup))->user;
        auto zhao = std::make_shared<QVFriend>();
        zhao->id = 503;
        zhao->status = 0;
        zhao->friend_info = std::make_shared<QVUser>();
        zhao->friend_info->id = 20;
        zhao->friend_info->nickname = "赵敏";
        manager.addFriendsAtom({wang, anna, zhao});
        settle();
    }

    template <class Screen>
    Screen& openWith(std::shared_ptr<QVGroup> group) {
        auto screen = std::make_shared<Screen>();
        screen->setGroup(std::move(group));
        return push(screen);
    }

    static std::vector<std::string> titles(const GroupMemberSectionsViewController::Sections& sections) {
        std::vector<std::string> shown;
        for (const auto& section : sections) {
            shown.push_back(section.sectionTitle);
        }
        return shown;
    }

    static std::vector<std::int64_t> users(const GroupMemberSectionsViewController::Sections& sections) {
        std::vector<std::int64_t> shown;
        for (const auto& section : sections) {
            for (const auto& listed : section.sectionArray) {
                shown.push_back(listed->user->id);
            }
        }
        return shown;
    }

    static GroupMemberCell* rowOf(GroupMemberSectionsViewController& screen, std::int64_t userID) {
        const auto& sections = screen.sections();
        for (std::size_t s = 0; s < sections.size(); ++s) {
            for (std::size_t r = 0; r < sections[s].sectionArray.size(); ++r) {
                if (sections[s].sectionArray[r]->user->id == userID) {
                    screen.tableView()->scrollToRowAtIndexPath({s, r}, UITableViewScrollPosition::Middle, false);
                    screen.tableView()->layoutIfNeeded();
                    return dynamic_cast<GroupMemberCell*>(screen.tableView()->cellForRowAtIndexPath({s, r}));
                }
            }
        }
        return nullptr;
    }

    // The whole list answers with the cached members.
    void routeMembers() {
        json list = json::array();
        for (const auto& cached : manager.getChatGroupByID(kGroup)->group_members.allObjects()) {
            json entry = {{"id", cached->member_id.value_or(0)},
                          {"group", kGroup},
                          {"status", 0},
                          {"member", {{"id", cached->user->id}, {"nickname", cached->user->nickname.value_or("")}}}};
            if (cached->group_role) {
                entry["group_role"] = *cached->group_role;
            }
            list.push_back(std::move(entry));
        }
        server.route("GET", "/group/5/member",
                     FakeResponse::json(json{{"meta", {{"code", 200}}}, {"count", list.size()}, {"data", list}}.dump()));
    }

    // The member list of the group above seen by a member with friends, once the whole list came.
    GroupMemberViewController& openMemberListAsMember() {
        groupWithMembers(2);
        makeFriends();
        routeMembers();
        auto& list = openWith<GroupMemberViewController>(manager.getChatGroupByID(kGroup));
        EXPECT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
        settle();
        return list;
    }

    std::vector<testing::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }
};

// The owner stands alone on top with the whole count; the others are in letter sections by the
// names shown for them (a friend's alias first), "#" last; the owner and administrators carry
// their marks; a friend's row offers a message, a stranger's a friend request, one's own none.
TEST_F(GroupMemberScreensTest, TheMemberListShowsTheOwnerFirstAndTheOthersByLetter) {
    auto& list = openMemberListAsMember();
    EXPECT_EQ(server.requests().front().path + "?" + server.requests().front().query, "/group/5/member?page_size=100000");
    EXPECT_EQ(titles(list.sections()), (std::vector<std::string>{"GROUP_MEMBER_COUNT(6)", "A", "L", "W", "#"}));
    EXPECT_EQ(users(list.sections()), (std::vector<std::int64_t>{10, 14, 11, 12, 1, 13}));

    const struct Row {
        std::int64_t user;
        std::optional<std::string> mark;
        std::int64_t action;
    } rows[] = {{10, "GROUP_OWNER", GroupMemberButton::kAddFriend},
                {11, "GROUP_ADMIN", GroupMemberButton::kAddFriend},
                {12, std::nullopt, GroupMemberButton::kSendMessage},
                {14, std::nullopt, GroupMemberButton::kSendMessage},
                {kMe, std::nullopt, 0}};
    for (const Row& row : rows) {
        GroupMemberCell* cell = rowOf(list, row.user);
        ASSERT_NE(cell, nullptr) << row.user;
        EXPECT_EQ(cell->roleBtn()->isHidden(), !row.mark) << row.user;
        if (row.mark) {
            EXPECT_EQ(cell->roleBtn()->currentTitle(), *row.mark);
        }
        EXPECT_EQ(cell->editBtn()->actionType(), row.action) << row.user;
        EXPECT_EQ(cell->editBtn()->isHidden(), row.action == 0) << row.user;
    }
    EXPECT_EQ(rowOf(list, 14)->nicknameLable()->text(), "阿娜");
    EXPECT_EQ(list.moreButton(), nullptr) << "a member has no menu";

    rowOf(list, 10)->editBtn()->tap();
    settle();
    auto* request = dynamic_cast<AddFriendRequestViewController*>(top());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->user->id, 10);
}

// A member the service names no role for is an ordinary member: listed by its letter without a
// mark, however many such members there are, while the owner keeps the top section.
TEST_F(GroupMemberScreensTest, MembersWithoutARoleAreOrdinaryMembers) {
    auto group = groupWithMembers(2);
    for (const auto& [id, nickname] : {std::pair<std::int64_t, const char*>{15, "Bo"}, {16, "Cai"}, {17, "Dan"}}) {
        auto made = member(id, id);
        made->user->nickname = nickname;
        manager.insertMembers({made}, group);
    }
    settle();
    routeMembers();
    auto& list = openWith<GroupMemberViewController>(group);
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    settle();
    EXPECT_EQ(titles(list.sections()),
              (std::vector<std::string>{"GROUP_MEMBER_COUNT(9)", "A", "B", "C", "D", "L", "W", "#"}));
    EXPECT_EQ(users(list.sections()), (std::vector<std::int64_t>{10, 14, 15, 16, 17, 11, 12, 1, 13}));
    for (const std::int64_t user : {15, 16, 17}) {
        GroupMemberCell* cell = rowOf(list, user);
        ASSERT_NE(cell, nullptr) << user;
        EXPECT_TRUE(cell->roleBtn()->isHidden()) << user;
    }
    EXPECT_EQ(rowOf(list, 10)->roleBtn()->currentTitle(), "GROUP_OWNER");
}

// The letter index looks past the owner's section: a letter shows its own section or the next
// one there is, the empty entry the top.
TEST_F(GroupMemberScreensTest, TheLetterIndexLooksPastTheOwnersSection) {
    auto& list = openMemberListAsMember();
    ASSERT_EQ(titles(list.sections()), (std::vector<std::string>{"GROUP_MEMBER_COUNT(6)", "A", "L", "W", "#"}));
    UITableView* table = list.tableView();
    const std::vector<std::string> index = table->sectionIndexTitles();
    ASSERT_EQ(index.size(), 28u);
    const std::vector<std::pair<std::string, std::size_t>> taps = {
        {"", 0}, {"A", 1}, {"B", 2}, {"L", 2}, {"M", 3}, {"W", 3}, {"X", 4}, {"#", 4},
    };
    for (const auto& [title, section] : taps) {
        const auto at = std::find(index.begin(), index.end(), title);
        ASSERT_NE(at, index.end()) << title;
        EXPECT_EQ(list.tableViewSectionForSectionIndexTitleAtIndex(table, title, static_cast<std::size_t>(at - index.begin())),
                  section)
            << title;
    }
}

// The menu follows the role at each tap: three entries for the owner, two for an
// administrator, none once the role became a member's; each entry opens its screen.
TEST_F(GroupMemberScreensTest, TheMenuFollowsTheRole) {
    auto group = groupWithMembers(0, true);
    routeMembers();
    auto& list = openWith<GroupMemberViewController>(group);
    ASSERT_NE(list.moreButton(), nullptr);
    const struct Case {
        std::int32_t role;
        std::size_t entries;
        std::size_t pressed;
        const char* opens;
    } cases[] = {{0, 3, 0, "admin"}, {0, 3, 1, "add"}, {0, 3, 2, "remove"}, {1, 2, 0, "add"}, {1, 2, 1, "remove"}, {2, 0, 0, ""}};
    for (const Case& c : cases) {
        group->member_info.get()->group_role = c.role;
        list.moreButton()->tap();
        settle();
        ASSERT_NE(list.menuSheet(), nullptr);
        EXPECT_EQ(list.menuSheet()->sections().front()->buttons().size(), c.entries) << c.role;
        if (c.entries == 0) {
            list.menuSheet()->tapButtonAtIndexPath({1, 0});
            settle();
            EXPECT_EQ(top(), &list);
            continue;
        }
        list.menuSheet()->tapButtonAtIndexPath({0, c.pressed});
        settle();
        const std::string opens = c.opens;
        UIViewController* shown = top();
        EXPECT_EQ(dynamic_cast<ModifyAdminViewController*>(shown) != nullptr, opens == "admin") << c.role << c.pressed;
        EXPECT_EQ(dynamic_cast<AddGroupMemberViewController*>(shown) != nullptr, opens == "add") << c.role << c.pressed;
        EXPECT_EQ(dynamic_cast<DeleteMemberViewController*>(shown) != nullptr, opens == "remove") << c.role << c.pressed;
        screens.stack->popViewControllerAnimated(false);
        settle();
    }
}

// The search finds by name, pinyin and initials, keeps the owner's count of every member, and
// a key of spaces changes nothing; an accepted change of members rebuilds the list with the key
// still applied; a failed fetch says so and keeps the list.
TEST_F(GroupMemberScreensTest, TheMemberListSearchesAndFollowsTheMembers) {
    server.route("GET", "/group/5/member", answer("null", 500, 500));
    auto group = groupWithMembers(0, true);
    auto& list = openWith<GroupMemberViewController>(group);
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_GET_DETAIL_FAILED"});
    EXPECT_EQ(users(list.sections()).size(), 5u);

    UITextField* field = list.searchTextField();
    field->becomeFirstResponder();
    const struct Case {
        const char* key;
        std::vector<std::int64_t> found;
    } cases[] = {{"ls", {11}}, {"wang", {12}}, {"ANN", {14}}, {"7", {13}}, {"无此人", {}}};
    for (const Case& c : cases) {
        field->setText(c.key);
        list.textFieldDidChange(field);
        ASSERT_TRUE(world.runUntil([&] { return users(list.sections()) == c.found; })) << c.key;
    }
    field->setText("   ");
    list.textFieldDidChange(field);
    settle();
    EXPECT_TRUE(users(list.sections()).empty()) << "spaces change nothing";

    field->setText("w");
    list.textFieldDidChange(field);
    ASSERT_TRUE(world.runUntil([&] { return users(list.sections()) == std::vector<std::int64_t>{1, 12}; }));
    auto wu = member(30, 30);
    wu->user->nickname = "吴六";
    wu->group_role = 2;
    manager.insertMembers({wu}, group);
    group->member_count.set(group->member_count.get());
    ASSERT_TRUE(world.runUntil([&] { return users(list.sections()) == std::vector<std::int64_t>{1, 12, 30}; }));

    list.textFieldShouldClear(field);
    settle();
    EXPECT_EQ(users(list.sections()).size(), 6u);
}

// A list scrolled far down with the finger and then searched shows what it found at the top,
// not the empty space past the matches' end.
TEST_F(GroupMemberScreensTest, ASearchAfterScrollingFarDownShowsTheMatches) {
    auto group = groupWithMembers(0, true);
    for (std::int64_t n = 0; n < 300; ++n) {
        auto made = member(100 + n, 100 + n);
        made->user->nickname = "队员" + std::to_string(n);
        made->group_role = 2;
        manager.insertMembers({made}, group);
    }
    routeMembers();
    auto& list = openWith<GroupMemberViewController>(group);
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    settle();
    std::ostringstream out;
    TerminalScreen terminal(*screens.window, out, [] {});
    for (int swipe = 0; swipe < 10; ++swipe) {
        terminal.perform("swipe up");
        settle();
    }
    ASSERT_GT(list.tableView()->contentOffset().y, 2000);

    terminal.perform("tap FRIEND_LOCAL_SEARCH");
    terminal.perform("type ls");
    ASSERT_TRUE(world.runUntil([&] { return users(list.sections()) == std::vector<std::int64_t>{11}; }));
    settle();
    screens.window->layoutIfNeeded();
    EXPECT_EQ(list.tableView()->contentOffset().y, 0);
    ASSERT_EQ(list.tableView()->visibleCells().size(), 1u);
    EXPECT_NE(out.str().find("李四"), std::string::npos);
}

// The editor lists everyone but the owner; a "SETTING" sends the role as text and, once the
// service agreed, the row turns into an administrator's; a refused change leaves the shared
// record as it was.
TEST_F(GroupMemberScreensTest, TheAdministratorEditorChangesARoleOnlyWhenTheServiceAgrees) {
    auto group = groupWithMembers(0, true);
    auto& editor = openWith<ModifyAdminViewController>(group);
    EXPECT_EQ(users(editor.sections()), (std::vector<std::int64_t>{14, 11, 12, 13})) << "never the owner";
    EXPECT_EQ(rowOf(editor, 11)->editBtn()->actionType(), GroupMemberButton::kRevokeAdmin);
    EXPECT_EQ(rowOf(editor, 11)->editBtn()->currentTitle(), "GLOBAL_CANCEL");
    EXPECT_EQ(rowOf(editor, 12)->editBtn()->currentTitle(), "SETTING");

    server.route("PATCH", "/group/5/member/12/", answer("null", 403, 403));
    rowOf(editor, 12)->editBtn()->tap();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(lastBody(), (json{{"group_role", "1"}}));
    EXPECT_EQ(manager.getMember(12, *group)->group_role, 2) << "the record keeps its role";
    EXPECT_EQ(rowOf(editor, 12)->editBtn()->currentTitle(), "SETTING");
    letToastsGo();

    server.route("PATCH", "/group/5/member/12/", answer(R"({"id":12,"group":5,"group_role":1,"status":0})"));
    rowOf(editor, 12)->editBtn()->tap();
    ASSERT_TRUE(world.runUntil([&] { return manager.getMember(12, *group)->group_role == 1; }));
    settle();
    EXPECT_EQ(rowOf(editor, 12)->editBtn()->currentTitle(), "GLOBAL_CANCEL");
    EXPECT_FALSE(rowOf(editor, 12)->roleBtn()->isHidden());
}

// A role change answered "gone" (meta.code 404) counts as made: no failure shows, and the member
// leaves the editor's rows.
TEST_F(GroupMemberScreensTest, AMemberTheServiceSaysIsGoneLeavesTheAdministratorEditor) {
    auto group = groupWithMembers(0, true);
    auto& editor = openWith<ModifyAdminViewController>(group);
    server.route("PATCH", "/group/5/member/13/", answer("null", 404));
    rowOf(editor, 13)->editBtn()->tap();
    ASSERT_NE(editor.progressView(), nullptr);
    ASSERT_TRUE(world.runUntil([&] { return editor.progressView() == nullptr; }));
    settle();
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(users(editor.sections()), (std::vector<std::int64_t>{14, 11, 12}));
    EXPECT_EQ(manager.getMember(13, *group), nullptr);
}

// Who each role may remove: the owner everyone else, an administrator the ordinary members,
// a member or an unknown role nobody.
TEST_F(GroupMemberScreensTest, WhoMayBeRemovedFollowsTheRemoversRole) {
    const struct Case {
        std::optional<std::int32_t> role;
        std::vector<std::int64_t> listed;
    } cases[] = {{0, {11, 12, 13, 14}}, {1, {12, 13, 14}}, {2, {}}, {std::nullopt, {}}};
    for (const Case& c : cases) {
        auto group = groupWithMembers(c.role);
        group->member_info.get()->group_role = c.role;
        std::vector<std::int64_t> listed;
        for (const auto& removable : DeleteMemberViewController::removableMembers(group->group_members.allObjects(),
                                                                                GroupMemberSectionsViewController::viewerRole(*group))) {
            if (removable->user->id != kMe) {
                listed.push_back(removable->user->id);
            }
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << c.role.value_or(-1);
        manager.cleanChatGroups({});
        settle();
    }
}

// Adding: members who are friends are locked, ticks line up in the strip, finish sends the
// ticked friends' user ids as numbers once (a second tap meanwhile sends nothing), and success
// returns to the member list, which shows the new member.
TEST_F(GroupMemberScreensTest, AddingTicksFriendsAndSendsThemOnce) {
    auto group = groupWithMembers(0, true);
    makeFriends();
    routeMembers();
    auto& list = openWith<GroupMemberViewController>(group);
    list.moreButton()->tap();
    settle();
    list.menuSheet()->tapButtonAtIndexPath({0, 1});
    settle();
    auto* adding = dynamic_cast<AddGroupMemberViewController*>(top());
    ASSERT_NE(adding, nullptr);
    EXPECT_FALSE(adding->saveButton()->isEnabled());
    const auto sections = adding->sections();
    ASSERT_EQ(sections.size(), 3u);  // A(阿娜) W(王五) Z(赵敏)
    const auto cellAt = [&](std::size_t section) {
        return dynamic_cast<ChooseContactsCell*>(adding->getTableView()->cellForRowAtIndexPath({section, 0}));
    };
    EXPECT_EQ(cellAt(0)->checkImageView()->image()->name(), "btn_select_item_disable");
    adding->getTableView()->tapRowAtIndexPath({0, 0});
    EXPECT_TRUE(adding->selcectFriendsArray().empty()) << "a member is locked";
    adding->getTableView()->tapRowAtIndexPath({2, 0});
    settle();
    ASSERT_EQ(adding->selcectFriendsArray().size(), 1u);
    EXPECT_TRUE(adding->saveButton()->isEnabled());
    EXPECT_FALSE(adding->previewScrollView()->isHidden());

    FakeResponse held = answer(R"([{"id":40,"group":5,"group_role":2,"status":0,"member":{"id":20,"nickname":"赵敏"}}])");
    held.held = true;
    server.route("POST", "/group/5/member/", held);
    adding->saveButton()->tap();
    // Other requests (the list's refresh) may come meanwhile: only the add is counted.
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("/group/5/member/").size() == 1; }));
    const auto* waiting = adding->progressView();
    ASSERT_NE(waiting, nullptr);
    adding->saveButton()->tap();
    settle();
    EXPECT_EQ(adding->progressView(), waiting) << "a second tap starts nothing";
    EXPECT_EQ(requestsTo("/group/5/member/").size(), 1u) << "nothing more while the add runs";
    EXPECT_EQ(json::parse(requestsTo("/group/5/member/").front().body), (json{{"user_ids", {20}}}));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return top() == &list; }));
    settle();
    const auto shown = users(list.sections());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 20), shown.end());
}

// Removing sends the ticked members' ids as decimal texts; a failure keeps the ticks.
TEST_F(GroupMemberScreensTest, RemovingSendsMemberIdsAsText) {
    auto group = groupWithMembers(1);
    auto& removing = openWith<DeleteMemberViewController>(group);
    ASSERT_EQ(users(removing.sections()), (std::vector<std::int64_t>{14, 12, 13}));
    removing.getTableView()->tapRowAtIndexPath({0, 0});
    removing.getTableView()->tapRowAtIndexPath({1, 0});
    settle();
    server.route("POST", "/group/5/member/remove/", answer("null", 500, 500));
    removing.saveButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_DELETE_MEMBER_FAILED"});
    ASSERT_EQ(removing.selcectFriendsArray().size(), 2u);
    const json sent = lastBody()["member_ids"];
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].is_string() && sent[1].is_string());

    server.route("POST", "/group/5/member/remove/", answer("null", 404, 404));
    removing.saveButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return top() != &removing; })) << "404: gone already";
    EXPECT_EQ(group->group_members.count(), 4u);
}

// The transfer: the owner's candidates, a confirmed pick sends the member's membership id and
// then the leave; a failed leave offers to leave again and sends only the leave, never a
// second transfer; a successful leave closes the screen.
TEST_F(GroupMemberScreensTest, AfterATransferAFailedLeaveIsRetriedAlone) {
    auto group = groupWithMembers(0, true);
    EXPECT_EQ(TransferOwnerViewController::candidatesFor(group->group_members.allObjects(), 1).size(), 3u)
        << "an administrator hands over to ordinary members only";
    EXPECT_TRUE(TransferOwnerViewController::candidatesFor(group->group_members.allObjects(), 2).empty());
    auto& transfer = openWith<TransferOwnerViewController>(group);
    EXPECT_EQ(users(transfer.sections()).size(), 4u) << "never the owner";

    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    transfer.tableView()->tapRowAtIndexPath({0, 0});
    settle();
    pressAlertButton(1);
    EXPECT_TRUE(requestsTo("/group/5/transfer/").empty()) << "without network the pair does not start";
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    letToastsGo();

    server.route("POST", "/group/5/transfer/", answer(groupAnswer(kGroup, 0)));
    server.route("POST", "/group/5/member_quit/", answer("null", 500, 500));
    server.route("GET", "/group/5/", answer(groupAnswer(kGroup, 2)));
    transfer.tableView()->tapRowAtIndexPath({0, 0});
    settle();
    EXPECT_EQ(alertTitle(), "GROUP_DISSOLVE_TRANSFER_OWNER_TO_OTHRT_ALERT");
    pressAlertButton(1);
    ASSERT_TRUE(world.runUntil([&] { return alertTitle() == "GROUP_LOGOUT_FAILED"; }));
    ASSERT_EQ(requestsTo("/group/5/transfer/").size(), 1u);
    EXPECT_EQ(json::parse(requestsTo("/group/5/transfer/").front().body),
              (json{{"member_id", transfer.sections()[0].sectionArray[0]->member_id.value_or(0)}}));
    EXPECT_EQ(requestsTo("/group/5/member_quit/").size(), 1u);
    ASSERT_TRUE(world.runUntil([&] { return group->member_info.get()->group_role == 2; })) << "fetched again";

    server.route("POST", "/group/5/member_quit/", answer(groupAnswer(kGroup, 2)));
    pressAlertButton(1);
    ASSERT_TRUE(world.runUntil([&] { return top() != &transfer; }));
    EXPECT_EQ(requestsTo("/group/5/transfer/").size(), 1u) << "handed over once";
    EXPECT_EQ(requestsTo("/group/5/member_quit/").size(), 2u);
    EXPECT_EQ(manager.getChatGroupByID(kGroup), nullptr);
}

}  // namespace member_screens_tests
}  // namespace quelto
