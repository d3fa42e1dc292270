#pragma once
// A member's row on a check-in round's page: the avatar, the display name (a friend's alias
// first) and, at the right, whether the member has checked in. The row follows the member's
// name and picture and the friend record's alias, heard on any thread, and redraws them on the
// main queue while it still shows that member. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVActivityCheckInMember;
class QVAvatarView;
class QVBaseView;
class UILabel;

class ActivityCheckInMemberCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ActivityCheckInMemberCell";
    static constexpr double kRowHeight = 56;

    ActivityCheckInMemberCell();
    ~ActivityCheckInMemberCell() override;

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }

    void setCheckInMemberAtom(std::shared_ptr<QVActivityCheckInMember> member);
    const std::shared_ptr<QVActivityCheckInMember>& atom() const { return atom_; }
    void updateUI();
    void updateUserInfo();

    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* statusLable() const { return statusLable_.get(); }

private:
    void setupKVO();

    std::shared_ptr<QVActivityCheckInMember> atom_;
    double tableViewWidth_ = 0;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> statusLable_;
    std::shared_ptr<QVBaseView> spLineView_;
    // Moves on with every member shown, so a redraw asked for an earlier one is dropped.
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
