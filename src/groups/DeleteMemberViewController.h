#pragma once
// Removing members from a chat group: the members the viewer may remove (an owner everyone but
// the owner, an administrator the ordinary members, anyone else nobody), in letter sections by
// their display names, ticked and removed with one request. The list is the group's cached
// members as the screen opens. See GroupMemberPickerViewController.

#include <memory>

#include "groups/ChooseMemberCell.h"
#include "groups/ChooseMemberSearchView.h"
#include "groups/GroupMemberPickerViewController.h"

namespace quelto {

class QVGroupMember;

class DeleteMemberViewController
    : public GroupMemberPickerViewController<QVGroupMember, ChooseMemberCell,
                                             ChooseMemberSearchView> {
public:
    // Who a viewer of `viewerRole` may remove from `members`, in list order.
    static Records removableMembers(const Records& members, std::int32_t viewerRole);

protected:
    const char* titleKey() const override { return "GROUP_DELETE_MEMBER"; }
    const char* failureKey() const override { return "GROUP_DELETE_MEMBER_FAILED"; }
    UIColor headerColor() const override { return QVColors::kPageGrey; }
    std::shared_ptr<const Sections> loadSections() override;
    std::optional<std::string> nameOf(QVGroupMember& member) const override;
    const QVUser* userOf(const QVGroupMember& member) const override;
    void showRecord(ChooseMemberCell& cell,
                    const std::shared_ptr<QVGroupMember>& member) const override;
    void send(const Records& records, Done done) override;
};

}  // namespace quelto
