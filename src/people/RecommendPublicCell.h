#pragma once
// A recommended official account with a follow button: the avatar (a tap opens the account),
// the nickname and under it the authentication text, and the button "follow" (orange, enabled)
// or "followed" (grey, disabled) by the account's `followed`. The row is 58 pt high and lays
// itself out to the width its owner gives; the owner sets the row's tag to its index, which the
// follow handler gets. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVAvatarView;
class QVBtn;
class QVUser;
class UILabel;
class UIView;

class RecommendPublicCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "PublicPendingStatusCell";
    static constexpr double kHeight = 58;
    // The follow states of an account.
    static constexpr std::int64_t kFollowed = 0;
    static constexpr std::int64_t kCanFollow = 1;

    RecommendPublicCell();
    ~RecommendPublicCell() override;

    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    void setUser(std::shared_ptr<QVUser> user);
    // 1 while the account can be followed (also without an account), 0 once it is.
    std::int64_t getUserStatus() const;
    void updateStatusButton();
    void statusAction();

    std::function<void(int tag)> approveHandle;
    std::function<void(const std::shared_ptr<QVUser>& account)> avatarAction;

    const std::shared_ptr<QVUser>& userAtom() const { return userAtom_; }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* reasonLable() const { return reasonLable_.get(); }
    QVBtn* statusBtn() const { return statusBtn_.get(); }

private:
    void setupViews();
    void updateUI();

    double tableViewWidth_ = 0;
    std::shared_ptr<QVUser> userAtom_;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> reasonLable_;
    std::shared_ptr<QVBtn> statusBtn_;
    std::shared_ptr<UIView> splineView_;
};

}  // namespace quelto
