#pragma once
// The look of the app's sectioned action sheet: background and separator styles and colours
// and the colours of normal and destructive buttons.

#include "ui/UIColor.h"

namespace quelto {

enum class ActionSheetStyle { Blurred, Solid };

struct ActionSheetTheme {
    ActionSheetStyle backgroundStyle = ActionSheetStyle::Blurred;
    ActionSheetStyle separatorStyle = ActionSheetStyle::Blurred;
    UIColor backgroundColor = UIColor::colorWithWhite(0.97, 0.9);
    UIColor separatorColor = UIColor::colorWithWhite(0.8, 1);
    UIColor normalButtonColor = UIColor::fromRGB(0, 122, 255);
    UIColor destructiveButtonColor = UIColor::fromRGB(255, 59, 48);

    static ActionSheetTheme defaultTheme() { return ActionSheetTheme{}; }

    friend bool operator==(const ActionSheetTheme&, const ActionSheetTheme&) = default;
};

}  // namespace quelto
