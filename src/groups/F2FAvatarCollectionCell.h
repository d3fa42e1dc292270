#pragma once
// A member of the face-to-face group's grid: the avatar, a square at the top, and the name shown
// for the user under it. Main thread only.

#include <memory>
#include <string>

#include "ui/UICollectionViewCell.h"

namespace quelto {

class QVAvatarView;
class QVUser;
class UILabel;

class F2FAvatarCollectionCell : public UICollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "F2FAvatarCollectionCell";

    explicit F2FAvatarCollectionCell(CGRect frame = CGRectZero, std::string reuseIdentifier = {});
    ~F2FAvatarCollectionCell() override;

    void setUser(const std::shared_ptr<QVUser>& user);
    void layoutSubviews() override;

    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLable() const { return nameLable_.get(); }

private:
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nameLable_;
};

}  // namespace quelto
