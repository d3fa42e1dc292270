/*
 * Builds action sheet pickers and routes their results to the caller's callback. The date-and-time
 * and number pickers keep that callback in the bridge, and their closures own the bridge; the
 * bridge points back at the picker only weakly, which avoids an ownership cycle. The birthday
 * picker needs no bridge, since its closure owns the callback.
 */
#include "BaseUI-Kit/ActionSheetBridge.h"

#include <string>
#include <vector>

#include "core/IOS8601.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"

namespace quelto {

namespace {

// Cancel buttons are made here as well, so both buttons have the Done style.
std::shared_ptr<UIBarButtonItem> doneStyleButton(const std::string& key) {
    return std::make_shared<UIBarButtonItem>(NSLocalizedString(key), UIBarButtonItemStyle::Done, nullptr);
}

Date now() { return AppContext::current().clock().now(); }

}  // namespace

void ActionSheetBridge::showBirthdayPicker(std::function<void(Date date, UIView* element)> done, UIView* origin) {
    const std::optional<Date> earliest = IOS8601::shortdateFromISO8601("1900-01-01");
    // Only a done closure is given, so a cancelled birthday picker reports nothing to `done`.
    auto picker = std::make_shared<ActionSheetDatePicker>(
        NSLocalizedString("SETIING_SELECT_BIRTHDAY"), UIDatePickerMode::Date, now(), origin,
        [done = std::move(done)](ActionSheetDatePicker*, Date date, UIView* element) { done(date, element); });
    picker->setMinimumDate(earliest);
    picker->setMaximumDate(now());
    picker->setDoneButton(doneStyleButton("SETTING_KEYBOARD_DONE"));
    picker->setCancelButton(doneStyleButton("SETTING_KEYBOARD_CANLE"));
    picker->showActionSheetPicker();
}

void ActionSheetBridge::showDateTimePicker(std::int64_t mode, Date initDate, std::optional<Date> minDate,
                                           std::optional<Date> maxDate, UIView* view, DatePickerHandle handle,
                                           const std::string& name) {
    // The closures below read this field when the picker reports, not when it is built, so the
    // callback stored last is the one called.
    datePickerHandle_ = std::move(handle);
    // Needs a bridge owned by a shared_ptr; on one without such an owner this throws
    // std::bad_weak_ptr.
    auto self = shared_from_this();
    auto picker = std::make_shared<ActionSheetDatePicker>(
        std::nullopt, static_cast<UIDatePickerMode>(mode), initDate, view,
        [self](ActionSheetDatePicker*, Date date, UIView*) {
            if (self->datePickerHandle_) {
                self->datePickerHandle_(date);
            }
        },
        [self](ActionSheetDatePicker*) {
            if (self->datePickerHandle_) {
                self->datePickerHandle_(std::nullopt);
            }
        });
    if (maxDate) {
        picker->setMaximumDate(maxDate);
    }
    picker->setMinimumDate(minDate);
    picker->setDoneButton(doneStyleButton("GLOBAL_OK"));
    picker->setCancelButton(doneStyleButton("GLOBAL_CANCEL"));
    picker->setAccessibilityLabel(name);
    datePicker_ = picker;
    picker->showActionSheetPicker();
}

void ActionSheetBridge::showNumPicker(std::int32_t min, std::int32_t max, std::int32_t cur, UIView* view,
                                      NumPickerHandle handle) {
    numPickerHandle_ = std::move(handle);
    std::vector<std::string> rows;
    // The counter is wider than `max`, so it can step past the largest 32-bit value and end the
    // loop. A `min` above `max` gives no rows.
    for (std::int64_t number = min; number <= max; ++number) {
        rows.push_back(std::to_string(number));
    }
    auto self = shared_from_this();
    // Rows are counted from `min`: with min 1 and cur 5 the picker starts at row 4, and choosing
    // row 4 reports 4 + 1 = 5.
    auto picker = std::make_shared<ActionSheetStringPicker>(
        std::nullopt, std::move(rows), static_cast<std::ptrdiff_t>(cur) - min, view,
        [self, min](ActionSheetStringPicker*, std::size_t selectedIndex, const std::string&) {
            if (self->numPickerHandle_) {
                self->numPickerHandle_(static_cast<std::int32_t>(static_cast<std::int64_t>(selectedIndex) + min));
            }
        },
        [self](ActionSheetStringPicker*) {
            if (self->numPickerHandle_) {
                // Stands apart from a chosen number as long as `min` is 0 or more.
                self->numPickerHandle_(-1);
            }
        });
    numPicker_ = picker;
    picker->showActionSheetPicker();
}

}  // namespace quelto
