#pragma once
// A row of the group list: the group's round avatar and its name, which follow the group's
// changes for as long as the row shows that group. A tap on the avatar is handed to the owner
// with the group. Main thread only; the group's changes are heard on any thread and redrawn on
// the main queue while the row still shows that group.

#include <cstdint>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"
#include "foundation/KVOController.h"

namespace quelto {

class QVGroup;
class QVImageView;
class UILabel;

class GroupsCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GroupsCell";
    static constexpr double kHeight = 52;

    using AvatarAction = std::function<void(const std::shared_ptr<QVGroup>& group)>;

    explicit GroupsCell(double tableViewWidth);
    ~GroupsCell() override;

    // Shows the group and follows its name and avatar from now on.
    void setGroup(std::shared_ptr<QVGroup> group);
    const std::shared_ptr<QVGroup>& group() const { return group_; }
    void setAvatarAction(AvatarAction action) { avatarAction_ = std::move(action); }

    QVImageView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLable() const { return nameLable_.get(); }

private:
    void updateUI();

    double tableViewWidth_;
    std::shared_ptr<QVGroup> group_;
    AvatarAction avatarAction_;
    std::shared_ptr<QVImageView> avatarView_;
    std::shared_ptr<UILabel> nameLable_;
    KVOController kvo_;
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
