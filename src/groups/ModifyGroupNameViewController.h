#pragma once
// The group name's editor for the group info editor: it sends nothing, and hands the trimmed
// name back through its result handler after closing. A blank name shakes the field; the
// group's stored name, unchanged, keeps the screen open. Main thread only.

#include <functional>
#include <string>

#include "groups/GroupFieldEditorViewController.h"

namespace quelto {

class ModifyGroupNameViewController : public GroupFieldEditorViewController {
public:
    using ResultHandle = std::function<void(const std::string& name)>;

    void setResultHandle(ResultHandle handle) { resultHandle_ = std::move(handle); }
    void saveAction() override;

protected:
    const char* titleKey() const override { return "GROUP_NAME_TITLE"; }
    std::string initialText() const override;

private:
    ResultHandle resultHandle_;
};

}  // namespace quelto
