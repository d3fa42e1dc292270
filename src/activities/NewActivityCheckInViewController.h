#pragma once
// The author's new check-in round: an optional title of at most 12 characters and a code of 4
// that members type or scan. The launch button works once the code has 4 characters (Return in
// the code field launches whatever it holds: the server decides). The new round goes to the
// opener's callback from the request's completion (so also once this screen was left), marked
// checked in for its author, and its page opens over this screen; that page's back button
// returns past this screen to the rounds list. Main thread only.

#include <functional>
#include <memory>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVActivityCheckIn;
class QVBtn;
class QVPublishAtom;
class UITextField;

class NewActivityCheckInViewController : public QVViewController, public UITextFieldDelegate {
public:
    static constexpr std::int32_t kTitleLimit = 12;
    static constexpr std::int32_t kCodeLength = 4;

    using Launched = std::function<void(const std::shared_ptr<QVActivityCheckIn>& round)>;

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    void setNewCheckInLanuched(Launched launched) { newCheckInLanuched_ = std::move(launched); }

    void viewDidLoad() override;
    void cancelAction() override;

    void textFieldDidChange(UITextField* textField);
    bool textFieldShouldReturn(UITextField* textField) override;
    void tapAction();
    void lanuchCheckinAction();
    void sendLanuchCheckCommandToServer();
    void lanuchCheckInDetailAction(const std::shared_ptr<QVActivityCheckIn>& round);

    UITextField* titleEditField() const { return titleEditField_.get(); }
    UITextField* numEditField() const { return numEditField_.get(); }
    QVBtn* saveBtn() const { return saveBtn_.get(); }

private:
    void setupNav();
    void setupUI();
    // Each takes the row's top and gives the y just below it.
    double setupTitleView(double y);
    double setupCheckNumView(double y);
    std::shared_ptr<UITextField> insertRow(double y, const char* label, const char* placeholder);
    void launched(const std::shared_ptr<QVActivityCheckIn>& round);

    std::shared_ptr<QVPublishAtom> atom_;
    Launched newCheckInLanuched_;
    std::shared_ptr<UITextField> titleEditField_;
    std::shared_ptr<UITextField> numEditField_;
    std::shared_ptr<QVBtn> saveBtn_;
};

}  // namespace quelto
