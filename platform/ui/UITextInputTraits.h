#pragma once
// The keyboard settings of a text field or text view.

namespace quelto {

enum class UIReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
// In the platform's order: Twitter (9) has quick at-sign and number-sign keys.
enum class UIKeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
    Twitter,
};

}  // namespace quelto
