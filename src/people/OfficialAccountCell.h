#pragma once
// The row of an official account in the followed accounts and in the account search: the
// account's avatar (with the official badge) and its nickname; or, as the first row of the
// followed accounts, the title of the recommended accounts without an avatar. The row lays
// itself out to the width of its table. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVAvatarView;
class QVUser;
class UILabel;
class UIView;

class OfficialAccountCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OfficialAccountCell";
    static constexpr double kHeight = 52;

    // A row as wide as the table that shows it.
    explicit OfficialAccountCell(double width);
    ~OfficialAccountCell() override;

    void setUser(std::shared_ptr<QVUser> user);
    // The recommended accounts' row.
    void setTitle();

    const std::shared_ptr<QVUser>& userAtom() const { return userAtom_; }
    UIView* containView() const { return containView_.get(); }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }

private:
    void prepareContent();

    double tableViewWidth_;
    std::shared_ptr<QVUser> userAtom_;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
};

}  // namespace quelto
