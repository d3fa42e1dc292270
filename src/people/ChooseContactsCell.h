#pragma once
// The selectable friend row of the people pickers: a check mark, the friend's avatar and the
// name shown for the friend (the alias, else the nickname). The row does not know what is
// chosen: its owner sets the marks after each setFriend, and a reused row keeps its marks
// until then. Main thread only.

#include <memory>

#include "people/QVSelectableRowCell.h"

namespace quelto {

class QVFriend;

class ChooseContactsCell : public QVSelectableRowCell {
public:
    static constexpr const char* kReuseIdentifier = "ChooseContactsCell";

    // A row as wide as the table that shows it.
    explicit ChooseContactsCell(double width);
    ~ChooseContactsCell() override;

    void setFriend(std::shared_ptr<QVFriend> record);
    const std::shared_ptr<QVFriend>& friendAtom() const { return friendAtom_; }

    // Shows the selected or the empty check mark; the disabled mark is not consulted, so an
    // owner that disables a row does so after this.
    void setFriendSelected(bool selected);
    bool friendSelected() const { return friendSelected_; }
    // The disabled mark; taken off, the row shows its selected mark again.
    void setFriendDisable(bool disable);
    bool friendDisable() const { return friendDisable_; }

    void updateUI();

private:
    std::shared_ptr<QVFriend> friendAtom_;
    bool friendSelected_ = false;
    bool friendDisable_ = false;
};

}  // namespace quelto
