#pragma once
// A recommended official account in the bulk follow after sign-up: the avatar, the nickname,
// under it the authentication text, and a tick button at the right whose selected state is the
// row's. The row grows with its texts (at least 58 pt) and lays itself out to the width its
// owner gives. A tap on the tick asks the owner (chooseHandle) for the opposite state. Main
// thread only.

#include <functional>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVAvatarView;
class QVBtn;
class QVUser;
class UILabel;
class UIView;

class RecommandOfficeAccountCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "RecommandOfficeAccountCell";
    static constexpr double kMinHeight = 58;
    static constexpr double kChooseSide = 58;

    RecommandOfficeAccountCell();
    ~RecommandOfficeAccountCell() override;

    // The row's height for `account` in a table `maxWidth` wide.
    static double getUserCellHeight(const QVUser& account, double maxWidth);

    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    // Shows the account, its tick as the row's selected state.
    void setUser(std::shared_ptr<QVUser> user);

    std::function<void(const std::shared_ptr<QVUser>& account, bool state)> chooseHandle;
    std::function<void(const std::shared_ptr<QVUser>& account)> avatarHandle;

    const std::shared_ptr<QVUser>& userAtom() const { return userAtom_; }
    QVBtn* chooseBtn() const { return chooseBtn_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* reasonLable() const { return reasonLable_.get(); }

private:
    void setupViews();
    void updateUI();
    void chooseAction();

    double tableViewWidth_ = 0;
    std::shared_ptr<QVUser> userAtom_;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> reasonLable_;
    std::shared_ptr<UIView> splineView_;
    std::shared_ptr<QVBtn> chooseBtn_;
};

}  // namespace quelto
