#pragma once
// The settings menu, the entry of the settings tree: the profile, password and account
// binding rows, message reminders and general settings, about (with the update red dot) and
// signing out. It sends no requests: signing out is the main screen's logout, asked for by
// the logout broadcast; an account that never had a password of its own is first offered to
// set one. The avatar follows the signed-in user's picture while the menu lives.

#include <memory>

#include "settings/BaseSetViewController.h"

namespace quelto {

class KDAlertView;
class MGLine;
class MGScrollView;
class QVImageView;

class SettingViewController : public BaseSetViewController {
public:
    // Out of line: the alert it may hold is only declared here.
    SettingViewController();
    ~SettingViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setupUI() override;

    MGScrollView* scrollerView() const { return scrollerView_.get(); }
    QVImageView* userImage() const { return userImage_.get(); }
    MGLine* aboutLine() const { return aboutLine_.get(); }
    MGLine* logoutLine() const { return logoutLine_.get(); }

    void loginOut();
    void showChangePasswordAlert();
    void changePasswordAction();
    void updateUserImage();

    // The own account's screens and the message reminders.
    void openProfileEditor();
    void openAccountBinding();
    void openMessageReminders();

private:
    void initKVO();
    void openNormalSettings();
    void openAbout();
    std::shared_ptr<MGLine> profileLine();
    std::shared_ptr<MGLine> logoutRow();
    // A box of `lines`, the first with a light-grey top border.
    static std::shared_ptr<UIView> groupOf(std::initializer_list<std::shared_ptr<MGLine>> lines);

    std::shared_ptr<MGScrollView> scrollerView_;
    std::shared_ptr<QVImageView> userImage_;
    std::shared_ptr<MGLine> aboutLine_;
    std::shared_ptr<MGLine> logoutLine_;
    std::unique_ptr<KDAlertView> passwordAlert_;
};

}  // namespace quelto
