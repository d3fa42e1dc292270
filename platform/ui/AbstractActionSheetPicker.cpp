/*
 * Keeps the list of pickers on show and turns a press of a bar button into one report to the
 * subclass. Showing a picker wires its two buttons and puts a shared pointer to it in the list; a
 * press takes it out again and then calls the done or cancel hook, so a second press on the same
 * showing does nothing.
 */
#include "ui/AbstractActionSheetPicker.h"

#include <algorithm>

#include "foundation/AppContext.h"

namespace quelto {

namespace {

struct VisiblePickers {
    std::vector<std::shared_ptr<AbstractActionSheetPicker>> pickers;
};

VisiblePickers& visible() { return AppContext::current().shared<VisiblePickers>(); }

}  // namespace

AbstractActionSheetPicker::AbstractActionSheetPicker(std::optional<std::string> title, UIView* origin)
    : title_(std::move(title)),
      origin_(origin),
      doneButton_(std::make_shared<UIBarButtonItem>("Done", UIBarButtonItemStyle::Done, nullptr)),
      cancelButton_(std::make_shared<UIBarButtonItem>("Cancel", UIBarButtonItemStyle::Plain, nullptr)) {}

void AbstractActionSheetPicker::showActionSheetPicker() {
    if (isVisible()) {
        return;
    }
    // The picker owns its buttons, so a strong pointer in their actions would form a cycle and
    // keep it alive for good. Buttons replaced by setDoneButton or setCancelButton must be in
    // place before this point to be wired.
    std::weak_ptr<AbstractActionSheetPicker> weak = weak_from_this();
    doneButton_->setAction([weak](UIBarButtonItem*) {
        if (auto self = weak.lock()) {
            self->buttonPressed(true);
        }
    });
    cancelButton_->setAction([weak](UIBarButtonItem*) {
        if (auto self = weak.lock()) {
            self->buttonPressed(false);
        }
    });
    visible().pickers.push_back(shared_from_this());
}

bool AbstractActionSheetPicker::isVisible() const {
    const auto& pickers = visible().pickers;
    return std::any_of(pickers.begin(), pickers.end(), [this](const auto& picker) { return picker.get() == this; });
}

std::vector<std::shared_ptr<AbstractActionSheetPicker>> AbstractActionSheetPicker::visiblePickers() {
    return visible().pickers;
}

void AbstractActionSheetPicker::buttonPressed(bool done) {
    if (!isVisible()) {
        return;
    }
    // Kept alive until the report is over, then let go.
    std::shared_ptr<AbstractActionSheetPicker> self = shared_from_this();
    // Taken off the list before the report, so a callback sees the picker as hidden and may show
    // it again.
    std::erase(visible().pickers, self);
    if (done) {
        notifyTargetDone();
    } else {
        notifyTargetCancel();
    }
}

}  // namespace quelto
