#pragma once
// The contact phone of an activity being written: at most 20 characters; Save is possible for
// an empty field (no phone) or one of at least eight characters. The phone is handed back
// trimmed of white space and line breaks. Main thread only.

#include <functional>
#include <string>

#include "editors/QVFieldPageViewController.h"

namespace quelto {

class ChooseActivityCallViewController : public QVFieldPageViewController {
public:
    static constexpr std::size_t kMaxLength = 20;
    static constexpr std::size_t kMinLength = 8;
    using NumberHandle = std::function<void(const std::string& number)>;

    void setCallNumber(std::string number) { callNumber_ = std::move(number); }
    void setNumberHandle(NumberHandle handle) { numberHandle_ = std::move(handle); }

    void viewDidLoad() override;
    void saveAction() override;
    void textFieldDidChange() override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void checkPhoneNumber();

protected:
    const char* titleKey() const override { return "PUBLIC_ACTIVITY_CALL"; }
    void configureField(UITextField& field) override;

private:
    void handBack();

    std::string callNumber_;
    NumberHandle numberHandle_;
};

}  // namespace quelto
