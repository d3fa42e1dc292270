#pragma once
// A one-line input across a form screen: a white field 46 pt high over the whole width, text in
// the 15-pt system font after a blank 10-pt margin, the clear button while editing and the
// return key Done. Main thread only.

#include <memory>
#include <string>

#include "ui/UIColor.h"

namespace quelto {

class UITextField;
class UITextFieldDelegate;
class UIView;

class QVFormField {
public:
    static constexpr double kHeight = 46;

    // Adds the field to `parent` at `y`.
    static std::shared_ptr<UITextField> insert(UIView* parent, double y, const UIColor& textColor,
                                               UITextFieldDelegate* delegate);
};

}  // namespace quelto
