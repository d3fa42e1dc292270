#pragma once
// The authentication text of an official account (its account_info) on a page of its own,
// under a title bar with a back button. The page reads the account once, when its view is
// built, and makes no request. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVUser;
class UITextView;

class AuthenticationViewController : public QVViewController {
public:
    const std::shared_ptr<QVUser>& user() const { return user_; }
    void setUser(std::shared_ptr<QVUser> user) { user_ = std::move(user); }

    void viewDidLoad() override;

    UITextView* textView() const { return textView_.get(); }

private:
    void setupNav();
    void setupUI();

    std::shared_ptr<QVUser> user_;
    std::shared_ptr<UITextView> textView_;
};

}  // namespace quelto
