#pragma once
// The friend row of the friend list and of its search: the friend's avatar (with the badge of
// an official account) and the name shown for the friend (the alias, else the nickname). The
// row follows the friend's nickname and avatar: a change, heard on any thread, is drawn on the
// main queue while the row still shows that friend. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVAvatarView;
class QVFriend;
class UILabel;
class UIView;

class ContactsCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ContactsCell";
    static constexpr double kHeight = 52;

    // A row as wide as the table that shows it.
    explicit ContactsCell(double width);
    ~ContactsCell() override;

    void setFriend(std::shared_ptr<QVFriend> record);
    const std::shared_ptr<QVFriend>& friendAtom() const { return friendAtom_; }

    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLable() const { return nameLable_.get(); }

private:
    void setupViews();
    void updateUI();
    void observeFriend();

    std::shared_ptr<QVFriend> friendAtom_;
    std::uint64_t observation_ = 0;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nameLable_;
};

}  // namespace quelto
