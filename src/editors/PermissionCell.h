#pragma once
// A row of the visibility chooser: the check mark, the group's round picture and its name,
// over a light grey line along its bottom edge.

#include <memory>

#include "ui/UITableViewCell.h"

namespace quelto {

class QVBaseView;
class QVGroup;
class QVImageView;
class UIImageView;

class PermissionCell : public UITableViewCell {
public:
    static constexpr const char* kIdentifier = "PermissionCell";
    static constexpr double kRowHeight = 52;

    PermissionCell();

    void setGroup(std::shared_ptr<QVGroup> group);
    const std::shared_ptr<QVGroup>& groupAtom() const { return groupAtom_; }
    void setGroupSelected(bool selected);
    bool groupSelected() const { return groupSelected_; }

    UIImageView* checkImageView() const { return checkImageView_.get(); }
    QVImageView* avatarView() const { return avatarView_.get(); }
    UILabel* nameLabel() const { return nameLabel_.get(); }

    void layoutSubviews() override;

private:
    std::shared_ptr<QVGroup> groupAtom_;
    bool groupSelected_ = false;
    std::shared_ptr<UIImageView> checkImageView_;
    std::shared_ptr<QVImageView> avatarView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<QVBaseView> separatorLine_;
};

}  // namespace quelto
