#pragma once
// The message reminder settings: whether the server pushes notices while the app is not in use
// (a setting of the user on the server), whether chat messages make a sound and whether
// received ones vibrate (both kept on the device with the signed-in state), and the no-disturb
// window, shown here and changed on its own screen, which its row opens.
//
// The server switch asks through the people manager while the waiting indicator shows, and
// goes back where it was when the answer is no (or there is no network). The two local
// switches change the signed-in user at once and save the sign-in state; the chat manager
// reads them when a message is sent or arrives. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "settings/NoDisturbViewController.h"

namespace quelto {

class UIScrollView;
class UISwitch;
class UITextField;

class MRemindViewController : public QVViewController, public NoDisturbSelectDelegate {
public:
    static constexpr double kRowHeight = 46;
    static constexpr double kSpacerHeight = 23;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupUI();
    void notificationSwitch(UISwitch* sender);
    void voiceNotificationSwitch(UISwitch* sender);
    void shakeNotificationSwitch(UISwitch* sender);
    // The window "23:00-08:00" while the no-disturb window is on, else the off text.
    static std::string getNoDisturbString();
    // The no-disturb screen's report after a window was chosen there.
    void noDistrubDidSelect(const std::string& text, std::size_t index) override;
    // The no-disturb row: opens the no-disturb screen.
    void noDisturbAction();

    // For tests and the outline.
    UISwitch* notificationSwitchView() const { return switches_[0].get(); }
    UISwitch* voiceSwitchView() const { return switches_[1].get(); }
    UISwitch* shakeSwitchView() const { return switches_[2].get(); }
    UITextField* noDisturbField() const { return noDisturbField_.get(); }
    UIView* noDisturbRow() const { return noDisturbRow_.get(); }

private:
    struct SwitchRow;
    std::shared_ptr<UIView> insertRow(double y, const std::string& title, bool topBorder);
    void updateNoDisturbText();
    std::weak_ptr<MRemindViewController> weakSelf();

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UISwitch> switches_[3];
    std::shared_ptr<UIView> noDisturbRow_;
    std::shared_ptr<UITextField> noDisturbField_;
};

}  // namespace quelto
