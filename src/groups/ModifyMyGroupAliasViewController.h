#pragma once
// The viewer's alias in a group, saved at once: every save sends the trimmed text (an empty
// one clears the alias). The membership record takes the new alias only once the service
// agreed, so a refused save leaves the shared record as it was and says so; the screen stays.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "groups/GroupFieldEditorViewController.h"

namespace quelto {

class QVGroupMember;

class ModifyMyGroupAliasViewController : public GroupFieldEditorViewController {
public:
    using ResultHandle = std::function<void(bool success)>;

    void setGroupMember(std::shared_ptr<QVGroupMember> member) { groupMember_ = std::move(member); }
    const std::shared_ptr<QVGroupMember>& groupMember() const { return groupMember_; }
    void setResultHandle(ResultHandle handle) { resultHandle_ = std::move(handle); }
    void saveAction() override;

protected:
    const char* titleKey() const override { return "GROUP_ALIAS_TITLE"; }
    std::string initialText() const override;

private:
    void saveAnswered(bool success);

    std::shared_ptr<QVGroupMember> groupMember_;
    ResultHandle resultHandle_;
};

}  // namespace quelto
