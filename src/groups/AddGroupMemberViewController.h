#pragma once
// Adding friends to a chat group: the user's friends in letter sections, those already in the
// group locked, any number of the others ticked and added with one request. Opened from the
// member list by the owner or an administrator with the group and the friend records of the
// members who are friends. The list is the people manager's friend sections as the screen
// opens; a search walks the manager's current sections. See GroupMemberPickerViewController.

#include <memory>
#include <vector>

#include "groups/GroupMemberPickerViewController.h"
#include "people/ChooseContactSearchView.h"
#include "people/ChooseContactsCell.h"

namespace quelto {

class QVFriend;

class AddGroupMemberViewController
    : public GroupMemberPickerViewController<QVFriend, ChooseContactsCell,
                                             ChooseContactSearchView> {
public:
    // A copy of the friends who are members already; their rows are locked.
    void setUncancelableSelectFriends(std::vector<std::shared_ptr<QVFriend>> friends) {
        unCancelableSelectFriendsArray_ = std::move(friends);
    }

protected:
    const char* titleKey() const override { return "GROUP_ADD_MEMBER"; }
    const char* failureKey() const override { return "GROUP_ADD_MEMBER_FAILED"; }
    UIColor headerColor() const override { return QVColors::kLightGrey; }
    std::shared_ptr<const Sections> loadSections() override;
    std::shared_ptr<const Sections> searchedSections() const override;
    bool isLocked(const QVFriend& record) const override;
    std::optional<std::string> nameOf(QVFriend& record) const override;
    const QVUser* userOf(const QVFriend& record) const override;
    void showRecord(ChooseContactsCell& cell,
                    const std::shared_ptr<QVFriend>& record) const override;
    bool mayStartSending() override;
    void send(const Records& records, Done done) override;

private:
    std::vector<std::shared_ptr<QVFriend>> unCancelableSelectFriendsArray_;
};

}  // namespace quelto
