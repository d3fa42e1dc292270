#pragma once
// A picker row that shows a person: the person's avatar (the default user picture until it
// loads) and a name, with the chosen mark and the locked mark of a person who cannot be
// unchosen. The owner sets the marks after showing a record; the locked mark wins while it is
// on, and taken off, the row shows its chosen mark again. Main thread only.

#include <memory>
#include <string>

#include "people/QVSelectableRowCell.h"

namespace quelto {

class QVUser;

class QVSelectablePersonCell : public QVSelectableRowCell {
public:
    // Shows the selected or the empty mark; the locked mark is not consulted, so an owner that
    // locks a row does so after this.
    void setFriendSelected(bool selected);
    bool friendSelected() const { return friendSelected_; }
    void setFriendDisable(bool disable);
    bool friendDisable() const { return friendDisable_; }

protected:
    using QVSelectableRowCell::QVSelectableRowCell;

    // `name` beside the avatar of `user` (none: the default picture).
    void showPerson(const std::string& name, const std::shared_ptr<QVUser>& user);

private:
    bool friendSelected_ = false;
    bool friendDisable_ = false;
};

}  // namespace quelto
