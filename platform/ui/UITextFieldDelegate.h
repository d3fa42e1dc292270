#pragma once
// What a text field asks and tells its delegate. Every answer has the platform's default.

#include <string>

#include "foundation/NSRange.h"

namespace quelto {

class UITextField;

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(UITextField* /*textField*/) { return true; }
    virtual void textFieldDidBeginEditing(UITextField* /*textField*/) {}
    virtual bool textFieldShouldEndEditing(UITextField* /*textField*/) { return true; }
    virtual void textFieldDidEndEditing(UITextField* /*textField*/) {}
    // Asked before every edit the keyboard makes; false refuses it.
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* /*textField*/,
                                                                         NSRange /*range*/,
                                                                         const std::string& /*string*/) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField* /*textField*/) { return true; }
    virtual bool textFieldShouldReturn(UITextField* /*textField*/) { return true; }
};

}  // namespace quelto
