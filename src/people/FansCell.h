#pragma once
// A follower of the signed-in official account: the avatar (with the official badge for an
// official account) and the name shown for the follower (a friend's alias, else the
// nickname). While the row shows a follower it follows that follower's nickname and, for a
// friend, the friend record's alias: a change, heard on any thread, is drawn on the main
// queue. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVAvatarView;
class QVUser;
class UILabel;
class UIView;

class FansCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "FansCell";
    static constexpr double kHeight = 52;

    FansCell();
    ~FansCell() override;

    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    void setUser(std::shared_ptr<QVUser> user);

    const std::shared_ptr<QVUser>& userAtom() const { return userAtom_; }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }

private:
    void updateUI();
    void updateNickNameLable();
    void setupKVO();

    double tableViewWidth_ = 0;
    std::shared_ptr<QVUser> userAtom_;
    std::uint64_t observation_ = 0;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
};

}  // namespace quelto
