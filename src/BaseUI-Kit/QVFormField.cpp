/*
 * Creates a styled text field, adds it to the parent view and returns it.
 */
#include "BaseUI-Kit/QVFormField.h"

#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kLeftMargin = 10;

}  // namespace

std::shared_ptr<UITextField> QVFormField::insert(UIView* parent, double y, const UIColor& textColor,
                                                 UITextFieldDelegate* delegate) {
    // The width is read from the parent once, at this call, so the parent needs its frame
    // beforehand; nothing here follows a later resize.
    auto field = std::make_shared<UITextField>(CGRectMake(0, y, parent->frame().size.width, kHeight));
    field->setBackgroundColor(UIColor::whiteColor());
    field->setTextColor(textColor);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, kLeftMargin, kHeight)));
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setReturnKeyType(UIReturnKeyType::Done);
    field->setDelegate(delegate);
    parent->addSubview(field);
    return field;
}

}  // namespace quelto
