#include "ui/ActionSheetDatePicker.h"

namespace quelto {

ActionSheetDatePicker::ActionSheetDatePicker(std::optional<std::string> title, UIDatePickerMode mode,
                                             Date selectedDate, UIView* origin, DoneBlock done, CancelBlock cancel)
    : AbstractActionSheetPicker(std::move(title), origin),
      mode_(mode),
      selectedDate_(selectedDate),
      done_(std::move(done)),
      cancel_(std::move(cancel)) {}

void ActionSheetDatePicker::setMinimumDate(std::optional<Date> date) {
    minimumDate_ = date;
    selectedDate_ = bounded(selectedDate_);
}

void ActionSheetDatePicker::setMaximumDate(std::optional<Date> date) {
    maximumDate_ = date;
    selectedDate_ = bounded(selectedDate_);
}

void ActionSheetDatePicker::selectDate(Date date) { selectedDate_ = bounded(date); }

Date ActionSheetDatePicker::bounded(Date date) const {
    if (minimumDate_ && date < *minimumDate_) {
        return *minimumDate_;
    }
    if (maximumDate_ && date > *maximumDate_) {
        return *maximumDate_;
    }
    return date;
}

void ActionSheetDatePicker::notifyTargetDone() {
    if (done_) {
        done_(this, selectedDate_, origin());
    }
}

void ActionSheetDatePicker::notifyTargetCancel() {
    if (cancel_) {
        cancel_(this);
    }
}

}  // namespace quelto
