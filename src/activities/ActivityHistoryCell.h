#pragma once
// A row of the activity history: in a white framed box, the author's avatar, name (a friend's
// alias when there is one) and when the activity was made, then its title, its start time and
// its state word. The row follows the author's name and the friend record's alias, heard on
// any thread, and redraws the name on the main queue while it still shows that activity.
// Heights are class functions of the post and the table's width. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"
#include "ui/CGGeometry.h"

namespace quelto {

class QVAvatarView;
class QVBaseView;
class QVPublishAtom;
class UILabel;

class ActivityHistoryCell : public QVTableViewCell {
public:
    using AvatarAction = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    static constexpr const char* kReuseIdentifier = "ActivityHistoryCell";
    // The gap above the box and the box's top band.
    static constexpr double kTopHeight = 76;

    explicit ActivityHistoryCell(UITableViewCellStyle style = UITableViewCellStyle::Subtitle,
                                 std::string reuseIdentifier = kReuseIdentifier);
    ~ActivityHistoryCell() override;

    static double computePublicAtomHeight(const QVPublishAtom& atom, double maxWidth);
    // The title's and the start time's boxes (12 pt of margin included), measured at
    // `maxWidth` − 12; an empty title takes no room.
    static CGSize getTitleSize(const QVPublishAtom& atom, double maxWidth);
    static CGSize getTimeSize(const QVPublishAtom& atom, double maxWidth);
    // "开始时间: <local start time>".
    static std::string getTimeString(const QVPublishAtom& atom);

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    void setAvatarAction(AvatarAction action) { avatarAction_ = std::move(action); }

    void setPublicAtom(std::shared_ptr<QVPublishAtom> atom);
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    void updateUI();
    void updateNicknameText();
    void avatarTapAction();

    QVBaseView* containView() const { return containView_.get(); }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* activityStartTimeLable() const { return activityStartTimeLable_.get(); }
    UILabel* activityStateLable() const { return activityStateLable_.get(); }

private:
    void setupUserView();
    void setupTitleView();
    void setupTimeView();
    void setupKVO();
    void showState();

    std::shared_ptr<QVPublishAtom> atom_;
    double tableViewWidth_ = 0;
    AvatarAction avatarAction_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVBaseView> userInfoView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> activityStartTimeLable_;
    std::shared_ptr<UILabel> activityStateLable_;
    // Moves on with every activity shown, so a redraw asked for an earlier one is dropped.
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
