/*
 * Holds a selected date between two optional bounds and translates it to and from the wheel's
 * texts. Every change goes through bounded: setters and selectDate pull a date in to the nearest
 * bound, while valueText and chooseValue use it as a test and refuse a date that it would move.
 * The bar buttons, handled in the base class, end in the done or cancel callback.
 */
#include "ui/ActionSheetDatePicker.h"

#include <chrono>
#include <cstdio>

#include "foundation/NSCalendar.h"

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
    // A new bound moves the selection at once, so selectedDate is within it even if the wheel is
    // never turned.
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

std::string ActionSheetDatePicker::valueText(int offset) const {
    // Date mode steps through the calendar; the other modes add minutes, so offset 90 from 08:30
    // gives 10:00.
    const Date date = mode_ == UIDatePickerMode::Date
                          ? NSCalendar::dateByAddingDays(selectedDate_, offset)
                          : selectedDate_ + std::chrono::minutes(offset);
    // A date that bounded would move lies outside the range, and the empty text marks the wheel's
    // end.
    if (bounded(date) != date) {
        return "";
    }
    const NSDateComponents parts = NSCalendar::components(date);
    char text[64];  // room for any five ints, which the optimiser checks
    if (mode_ == UIDatePickerMode::Date) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    } else if (mode_ == UIDatePickerMode::DateAndTime) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.year, parts.month, parts.day, parts.hour,
                      parts.minute);
    } else {
        // Both Time and CountDownTimer use this form.
        std::snprintf(text, sizeof text, "%02d:%02d", parts.hour, parts.minute);
    }
    return text;
}

bool ActionSheetDatePicker::chooseValue(const std::string& text) {
    // Starting from the selected date keeps the parts that the text leaves out: "09:15" in time
    // mode keeps the day and changes only the hour and minute.
    NSDateComponents parts = NSCalendar::components(selectedDate_);
    parts.second = 0;
    int used = 0;
    int scanned = 0;
    if (mode_ == UIDatePickerMode::DateAndTime) {
        // %n stores the count of characters read and is not part of sscanf's result, hence 5 for
        // six arguments.
        scanned = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &parts.year, &parts.month, &parts.day, &parts.hour,
                              &parts.minute, &used) == 5;
    } else if (showsDay()) {
        scanned = std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &parts.year, &parts.month, &parts.day, &used) == 3;
    } else {
        scanned = std::sscanf(text.c_str(), "%2d:%2d%n", &parts.hour, &parts.minute, &used) == 2;
    }
    // The whole text must have been read: "2024-05-01x" scans three numbers but stops at 10 of 11
    // characters, so it is refused.
    const std::optional<Date> date =
        scanned && static_cast<std::size_t>(used) == text.size() ? NSCalendar::dateFromComponents(parts) : std::nullopt;
    if (!date || bounded(*date) != *date) {
        return false;
    }
    selectedDate_ = *date;
    return true;
}

void ActionSheetDatePicker::notifyTargetDone() {
    // An empty std::function throws when called, so a callback that was not given is skipped.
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
