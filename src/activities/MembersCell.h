#pragma once
// A row of an activity's member list: the member's avatar, display name (a friend's alias when
// there is one) and the time they joined, with a call button for the activity's author. The row
// follows the member's name and picture and the friend record's alias, heard on any thread, and
// redraws them on the main queue while it still shows that member. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVActivityMember;
class QVAvatarView;
class QVBaseView;
class QVBtn;
class UILabel;

class MembersCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MembersCell";
    static constexpr double kContentHeight = 52;

    MembersCell();
    ~MembersCell() override;

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    bool canCallMember() const { return canCallMember_; }
    void setCanCallMember(bool canCall) { canCallMember_ = canCall; }

    // Shows the member: lays the row out and follows the member's person.
    void setMember(std::shared_ptr<QVActivityMember> member);
    const std::shared_ptr<QVActivityMember>& userAtom() const { return userAtom_; }
    void updateUI();
    void updateUserInfo();
    void callAction();

    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    // None unless the member may be called.
    QVBtn* callBtn() const { return callBtn_.get(); }

private:
    void setupKVO();

    std::shared_ptr<QVActivityMember> userAtom_;
    double tableViewWidth_ = 0;
    bool canCallMember_ = false;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<QVBtn> callBtn_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> timeLable_;
    // Moves on with every member shown, so a redraw asked for an earlier one is dropped.
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
