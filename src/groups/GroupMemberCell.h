#pragma once
// A member row of the member list and of the administrator editor: the shared member row with
// one button. In list mode the button asks a stranger for friendship or opens the chat with a
// friend; in administrator mode it makes a member an administrator or takes the role back. The
// signed-in user's own row has no button.
//
// The row follows the name it shows (the member's group alias, the user's friend alias for
// the member's user, the nickname): a change heard on any thread redraws the name on the main
// queue and then tells displayNameUpdated, so the screen can move the row to its new section.
// Main thread only, but for the observers.

#include <cstdint>
#include <functional>
#include <memory>

#include "groups/GroupMemberRowCell.h"

namespace quelto {

class GroupMemberButton;

class GroupMemberCell : public GroupMemberRowCell {
public:
    static constexpr const char* kReuseIdentifier = "GroupMemberCell";
    static constexpr double kButtonWidth = 60;
    static constexpr double kButtonHeight = 32;
    static constexpr double kButtonRightInset = 15;

    explicit GroupMemberCell(double width);
    ~GroupMemberCell() override;

    // Shows `member` in list mode (`editState` false) or administrator mode, and follows its names.
    void setMember(std::shared_ptr<QVGroupMember> member, bool editState);
    const std::shared_ptr<QVGroupMember>& friendAtom() const { return friendAtom_; }
    bool editState() const { return editState_; }
    GroupMemberButton* editBtn() const { return editBtn_.get(); }

    void setDisplayNameUpdated(std::function<void()> handle) {
        displayNameUpdated_ = std::move(handle);
    }
    // Shows the member's display name again and tells the owner.
    void updateNickNameLable();

    // The button's type for a member: 1 or 2 in list mode (by friendship), 3 or 4 in
    // administrator mode (by role); 0 on the signed-in user's own row.
    static std::int64_t actionTypeFor(QVGroupMember& member, bool editState);

private:
    void updateUI();
    void updateButton();
    void setupKVO();
    void cleanKVO();

    std::shared_ptr<QVGroupMember> friendAtom_;
    bool editState_ = false;
    std::shared_ptr<GroupMemberButton> editBtn_;
    std::function<void()> displayNameUpdated_;
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
