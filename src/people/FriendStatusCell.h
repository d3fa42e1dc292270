#pragma once
// A person with a status button: a user found by phone number (user row) or a friend request
// (request row, with the request's message under the name). The button shows the relation
// (QVFriend::getStatusString) and is enabled only for the status this kind of row acts on: a
// stranger, whom the user may invite. FriendPendingStatusCell acts on incoming requests instead.
//
// The owner sets the table's width once when it makes the row and the row's tag (its index) on
// every display; the handlers get that tag. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVBtn;
class QVFriend;
class QVImageView;
class QVUser;
class UILabel;
class UIView;

class FriendStatusCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "FriendStatusCell";
    static constexpr double kUserRowHeight = 54;
    static constexpr int kRequestRow = 0;
    static constexpr int kUserRow = 1;
    // Relations, as QVFriend::status and QVUser::friend_status give them.
    static constexpr std::int64_t kStatusFriends = 0;
    static constexpr std::int64_t kStatusAskedMe = 1;
    static constexpr std::int64_t kStatusAskedByMe = 2;
    static constexpr std::int64_t kStatusDenied = 3;
    static constexpr std::int64_t kStatusStranger = 4;

    using TagHandle = std::function<void(int tag)>;
    using UserHandle = std::function<void(const std::shared_ptr<QVUser>& user)>;

    explicit FriendStatusCell(const char* reuseIdentifier = kReuseIdentifier);
    ~FriendStatusCell() override;

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }

    // A user row: the user's avatar and nickname.
    void setUser(std::shared_ptr<QVUser> user);
    // A request row: the other person's avatar and nickname, and the request's message.
    void setFriend(std::shared_ptr<QVFriend> record);
    int cellType() const { return cellType_; }

    // The request's status, else the user's relation, else a stranger (4); an absent status is 0.
    std::int64_t getFriendStatus() const;
    // Lays the row out to the table's width and shows the person.
    void updateUI();
    virtual void updateStatusButton();
    void statusAction();
    void avatarTapAction();

    TagHandle inviteHandle;
    TagHandle approveHandle;
    // Kept for the owner; the row never calls it.
    TagHandle rejectHandle;
    UserHandle avatarAction;

    // "FRIEND_ADD_CELL_REASON" followed by the request's message.
    static std::string getFriendRequestString(const QVFriend& record);
    static double getUserCellHeight(const QVUser& user, double maxWidth);
    // The nickname's and the message's heights in 14 pt within the name's width, at least 54.
    static double getFriendCellHeight(const QVFriend& record, double maxWidth);

    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* reasonLable() const { return reasonLable_.get(); }
    QVBtn* statusBtn() const { return statusBtn_.get(); }

protected:
    // Titles the button with the status and enables it when `actionable`; a status outside
    // 0 to 4 only takes the title away.
    void showStatus(bool actionable);

private:
    void setupViews();
    std::shared_ptr<QVUser> shownUser() const;

    std::shared_ptr<QVFriend> friendAtom_;
    std::shared_ptr<QVUser> userAtom_;
    int cellType_ = kUserRow;
    double tableViewWidth_ = 0;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> reasonLable_;
    std::shared_ptr<QVBtn> statusBtn_;
};

}  // namespace quelto
