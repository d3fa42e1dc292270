#pragma once
// What a system action sheet tells its delegate.

#include <cstddef>

namespace quelto {

class UIActionSheet;

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;

    virtual void actionSheetClickedButtonAtIndex(UIActionSheet* /*actionSheet*/, std::size_t /*buttonIndex*/) {}
    virtual void actionSheetCancel(UIActionSheet* /*actionSheet*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet* /*actionSheet*/, std::size_t /*buttonIndex*/) {}
};

}  // namespace quelto
