#pragma once
// The members of one chat group: the owner alone in a first section titled with the number of
// members, every other member in letter sections by the name shown for them, a local search,
// and on each row a button (a friend request to a stranger, a message to a friend, none on the
// user's own row). A row opens the member's home page. The owner's menu opens the
// administrator editor, adding and removing members; an administrator's adding and removing.
//
// The list is the group's cached members; the whole list is fetched as the screen opens and
// the screen rebuilds whenever the people manager sets the group's member count (after a
// change of members it confirmed, or a merge) and when a row's shown name changes, searching
// again while a key stands in the field.
//
// Threads: main thread only, but for the search's walk; the member count is heard on any
// thread and handled on the main queue while the screen lives.

#include <memory>
#include <vector>

#include "groups/GroupMemberSectionsViewController.h"

namespace quelto {

class ActionSheet;
class GroupMemberButton;
class QVBtn;

class GroupMemberViewController : public GroupMemberSectionsViewController {
public:
    void viewDidLoad() override;
    void cancelAction() override;

    // The owner's section (titled "GROUP_MEMBER_COUNT(n)" with every cached member counted)
    // over letter sections of the others by their display names. Only a role of 0 is the
    // owner's; a member without a role is an ordinary one.
    static std::shared_ptr<const Sections> memberSections(const Members& members,
                                                          std::size_t cachedCount);

    void getData();
    void moreAction();
    void adminOperation();
    void addGroupMemberOperation();
    void deleteGroupMemberOperation();
    void buttonAction(GroupMemberButton* button) override;

    // --- For tests and the outline ---
    QVBtn* moreButton() const { return moreButton_.get(); }
    ActionSheet* menuSheet() const { return menuSheet_.lock().get(); }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;

protected:
    Members searchedMembers() const override;
    std::optional<std::string> nameOf(QVGroupMember& member) const override;
    void dataProcess(const Members& members) override;
    void showAllMembers() override;
    std::size_t leadingSections() const override { return hasOwnerSection_ ? 1 : 0; }

private:
    void startObservation();
    void menuPressed(std::int32_t role, std::size_t position);

    std::shared_ptr<QVBtn> moreButton_;
    std::weak_ptr<ActionSheet> menuSheet_;
    bool hasOwnerSection_ = false;
};

}  // namespace quelto
