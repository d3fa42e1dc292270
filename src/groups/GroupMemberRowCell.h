#pragma once
// The row of the member lists (the member list, the administrator editor, the ownership
// transfer): a round avatar, a role mark for the owner (green) and the administrators (blue),
// and a name that ends where the row's button area begins. Subclasses choose the name and add
// what stands at the right. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVBaseView;
class QVBtn;
class QVGroupMember;
class QVImageView;
class UILabel;

class GroupMemberRowCell : public QVTableViewCell {
public:
    static constexpr double kContainerHeight = 52;
    static constexpr double kAvatarX = 12;
    static constexpr double kAvatarSide = 40;
    static constexpr double kGap = 6;
    static constexpr double kMarkHeight = 16;
    // The name ends this far from the right edge: the button's 60 pt, its 15 pt margin and 6 pt.
    static constexpr double kNameEndInset = 81;

    void setTableWidth(double width) { tableWidth_ = width; }
    double tableWidth() const { return tableWidth_; }

    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    QVBtn* roleBtn() const { return roleBtn_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }

protected:
    GroupMemberRowCell(double width, const char* reuseIdentifier);
    ~GroupMemberRowCell() override;

    // Lays the row out for `member`, showing `name`.
    void layoutRow(const QVGroupMember& member, const std::string& name);
    // Shows `name` again in the place the layout gave it.
    void showName(const std::string& name);
    QVBaseView* containView() const { return containView_.get(); }

private:
    double tableWidth_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<QVBtn> roleBtn_;
    std::shared_ptr<UILabel> nicknameLable_;
};

}  // namespace quelto
