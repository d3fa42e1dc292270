#pragma once
// A system alert with a cancel button and one other button, reported through callbacks. The
// text form adds one text field whose text is cut to a limit (in UTF-16 units, never inside a
// character) while the user types, and hands it to the other button's callback.
//
// The alert holds this object as a plain delegate pointer, so the caller keeps it until the
// alert is gone; one that goes earlier leaves the alert without a delegate.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/UIAlertView.h"
#include "ui/UIAlertViewDelegate.h"
#include "ui/UITextField.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class KDAlertView : public UIAlertViewDelegate, public UITextFieldDelegate {
public:
    using ButtonBlock = std::function<void()>;
    using TextFieldBlock = std::function<void(const std::string& text)>;

    static constexpr int kPlainAlertTag = 0;
    static constexpr int kTextAlertTag = 1;
    static constexpr int kTextFieldTag = 10001;

    // Shows the plain alert at once.
    KDAlertView(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                const std::string& otherButtonTitle, ButtonBlock cancelButtonBlock, ButtonBlock otherButtonBlock);
    // Shows the alert with a text field at once.
    KDAlertView(const std::string& title, const std::string& message, const std::string& textFieldHint,
                const std::string& textFieldValue, std::int64_t textMaxLength, const std::string& cancelButtonTitle,
                const std::string& otherButtonTitle, ButtonBlock cancelButtonBlock, TextFieldBlock otherButtonBlock);
    ~KDAlertView() override;
    KDAlertView(const KDAlertView&) = delete;
    KDAlertView& operator=(const KDAlertView&) = delete;

    const std::shared_ptr<UIAlertView>& alertView() const { return alertView_; }
    void setAlertView(std::shared_ptr<UIAlertView> alertView) { alertView_ = std::move(alertView); }

    void alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) override;
    void alertViewCancel(UIAlertView* alertView) override;
    void textFieldDidChange(UITextField* textField);

private:
    void makeAlert(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                   const std::string& otherButtonTitle, int tag);

    ButtonBlock cancelButtonBlock_;
    ButtonBlock otherButtonBlock_;
    TextFieldBlock textFieldBlock_;
    std::int64_t maxLength_ = 0;
    std::shared_ptr<UIAlertView> alertView_;
};

}  // namespace quelto
