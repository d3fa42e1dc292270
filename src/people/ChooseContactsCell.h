#pragma once
// The selectable friend row of the people pickers: a check mark, the friend's avatar and the
// name shown for the friend (the alias, else the nickname). The row does not know what is
// chosen: its owner sets the marks after each setFriend, and a reused row keeps its marks
// until then. Main thread only.

#include <memory>

#include "people/QVSelectablePersonCell.h"

namespace quelto {

class QVFriend;

class ChooseContactsCell : public QVSelectablePersonCell {
public:
    static constexpr const char* kReuseIdentifier = "ChooseContactsCell";

    // A row as wide as the table that shows it.
    explicit ChooseContactsCell(double width);
    ~ChooseContactsCell() override;

    void setFriend(std::shared_ptr<QVFriend> record);
    const std::shared_ptr<QVFriend>& friendAtom() const { return friendAtom_; }

    void updateUI();

private:
    std::shared_ptr<QVFriend> friendAtom_;
};

}  // namespace quelto
