#pragma once
// A page of one text field under a bar with a title, the back button and "GLOBAL_SAVE": the
// field across the width at y 84, the keyboard raised at once, a tap anywhere ending the
// editing. The page hands its value back through its own callback only when the user saves,
// then pops; the back button pops without it. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class UITextField;

class QVFieldPageViewController : public QVViewController, public UITextFieldDelegate {
public:
    static constexpr double kFieldTop = 84;
    static constexpr double kFieldHeight = 46;

    void viewDidLoad() override;

    virtual void saveAction() = 0;
    virtual void textFieldDidChange() {}
    void tapAction();
    bool textFieldShouldReturn(UITextField* textField) override;

    UITextField* field() const { return field_.get(); }
    QVBtn* saveBtn() const { return saveBtn_.get(); }

protected:
    // The bar's title key, the field's keyboard and first text.
    virtual const char* titleKey() const = 0;
    virtual void configureField(UITextField& field) = 0;
    // Ends editing, then pops, animated.
    void finish();

private:
    void setupNav();
    void setupUI();

    std::shared_ptr<UITextField> field_;
    std::shared_ptr<QVBtn> saveBtn_;
};

}  // namespace quelto
