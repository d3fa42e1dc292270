#pragma once
// More about a person, opened from the more button of a friend's or a followed official
// account's home page: for a friend the alias (which opens the alias editor) and deleting the
// friendship, for an official account its authentication page and following or unfollowing it,
// and the birthday always. The rows are chosen once, when the view loads; the operation button
// follows each follow or unfollow. Changes are made on the opener's user object in place and
// reported through operationBlock, after which the opener redraws.
//
// Request completions reach the screen on the main thread and hold it weakly. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class ActionSheet;
class QVBtn;
class QVFriend;
class QVUser;
class UILabel;
class UIView;

class FriendsMoreOperationViewController : public QVViewController {
public:
    static constexpr double kRowHeight = 52;
    static constexpr double kRowsTop = 84;

    std::shared_ptr<QVUser> user;
    // Called after a successful delete, follow or unfollow.
    std::function<void()> operationBlock;

    void viewDidLoad() override;

    // Titles the operation button and gives it the action that fits the relation now.
    void updateOperationBtn();
    void aliasAction();
    void authenticationAction();
    void deleteFriendAction();
    void unFollowAction();
    void followAction();

    UILabel* aliasLable() const { return aliasLable_.get(); }
    UILabel* birthdayLable() const { return birthdayLable_.get(); }
    UIView* aliasRow() const { return aliasRow_.get(); }
    UIView* authenticationRow() const { return authenticationRow_.get(); }
    QVBtn* operationBtn() const { return operationBtn_.get(); }
    // The confirmation on show, if any.
    std::shared_ptr<ActionSheet> confirmSheet() const { return confirmSheet_.lock(); }

private:
    struct Row {
        std::shared_ptr<UIView> view;
        std::shared_ptr<UILabel> value;
    };

    std::weak_ptr<FriendsMoreOperationViewController> weakSelf();
    void setupNav();
    void setupUI();
    // A 52-pt row at `y` titled by `titleKey`, its value ending `valueInset` from the right edge.
    Row insertRow(double y, const char* titleKey, const std::string& value, double valueInset, bool arrow);
    void deleteFriend();
    void deleteFinished(bool success, const std::shared_ptr<QVFriend>& record);
    bool friendListOnStack() const;
    void sendFollow(bool follow);
    void followFinished(bool success, bool follow);

    std::shared_ptr<UIView> aliasRow_;
    std::shared_ptr<UIView> authenticationRow_;
    std::shared_ptr<UILabel> aliasLable_;
    std::shared_ptr<UILabel> birthdayLable_;
    std::shared_ptr<QVBtn> operationBtn_;
    std::weak_ptr<ActionSheet> confirmSheet_;
};

}  // namespace quelto
