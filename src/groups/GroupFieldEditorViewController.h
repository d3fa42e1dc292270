#pragma once
// What the group's one-field editors share (the group name, the viewer's alias in the group):
// the bar with its back button, title and save button; one white field under it that takes
// the keyboard at once; and the 20-unit limit of its text, measured without the spaces and
// tabs at its ends. The return key saves. Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVGroup;
class UIButton;
class UITextField;

class GroupFieldEditorViewController : public QVViewController, public UITextFieldDelegate {
public:
    static constexpr std::size_t kMaxLength = 20;
    static constexpr double kFieldTop = 84;
    static constexpr double kFieldHeight = 46;

    void setGroupInfo(std::shared_ptr<QVGroup> group) { groupInfo_ = std::move(group); }
    const std::shared_ptr<QVGroup>& groupInfo() const { return groupInfo_; }

    void viewDidLoad() override;
    virtual void saveAction() = 0;

    // Whether an edit may go in: one with a line feed always may; otherwise the field's text
    // with the replacement added at its end (a selection is not taken out first), trimmed,
    // must stay within 20 UTF-16 units.
    static bool acceptsChange(const std::string& current, const std::string& replacement);

    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldReturn(UITextField* textField) override;

    UITextField* aliasTextField() const { return aliasTextField_.get(); }
    UIButton* saveButton() const { return saveButton_.get(); }

protected:
    virtual const char* titleKey() const = 0;
    // The field's text when the screen opens.
    virtual std::string initialText() const = 0;
    // The field's text without spaces and tabs at its ends.
    std::string trimmedText() const;

    std::shared_ptr<QVGroup> groupInfo_;

private:
    void setupField();

    std::shared_ptr<UITextField> aliasTextField_;
    std::shared_ptr<UIButton> saveButton_;
};

}  // namespace quelto
