#pragma once
// The owner's editor of administrators: every member but the owner, in letter sections by the
// name shown for them, each with one button that makes the member an administrator ("SETTING")
// or takes the role back ("GLOBAL_CANCEL"). Each press sends one change at once; the role is
// written into the shared member record only once the service accepted it (the people
// manager), so a refused change leaves the record, the row and the member list as they were;
// a member the service says is gone leaves the list.
// A search narrows the rows on show; clearing it shows every row again.
//
// Threads: main thread only, but for the search's walk.

#include <memory>

#include "groups/GroupMemberSectionsViewController.h"

namespace quelto {

class GroupMemberButton;

class ModifyAdminViewController : public GroupMemberSectionsViewController {
public:
    void viewDidLoad() override;

    void buttonAction(GroupMemberButton* button) override;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField* textField, NSRange range, const std::string& string) override;

protected:
    Members searchedMembers() const override { return membersOnShow(); }
    std::optional<std::string> nameOf(QVGroupMember& member) const override;
    void dataProcess(const Members& members) override;
    void showAllMembers() override;
};

}  // namespace quelto
