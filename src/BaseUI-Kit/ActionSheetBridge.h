#pragma once
// Date and number pickers that slide up from the bottom, reported through a callback: the
// birthday picker, a date-and-time picker and a picker of whole numbers.
//
// Callers make a bridge with std::make_shared for each picker and need not keep it: the
// picker on show holds its bridge until it reports. A second call on the same bridge replaces
// the stored callback and picker. The birthday picker's target is any object with a
// datePickerDoneWithDate, held weakly; it needs no base class, so a screen keeps its own
// shared-from-this. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/Clock.h"
#include "ui/ActionSheetDatePicker.h"
#include "ui/ActionSheetStringPicker.h"

namespace quelto {

class UIView;

class ActionSheetBridge final : public std::enable_shared_from_this<ActionSheetBridge> {
public:
    using DatePickerHandle = std::function<void(std::optional<Date> date)>;
    using NumPickerHandle = std::function<void(std::int32_t number)>;

    // The birthday picker: a date between 1 January 1900 and today, reported to the target's
    // datePickerDoneWithDate(date, element) while the target is alive.
    template <class Target>
    static void showDatePickerWithtarget(std::weak_ptr<Target> target, UIView* origin) {
        showBirthdayPicker(
            [target = std::move(target)](Date date, UIView* element) {
                if (auto receiver = target.lock()) {
                    receiver->datePickerDoneWithDate(date, element);
                }
            },
            origin);
    }
    // What a target of the birthday picker receives; nothing on the bridge itself.
    void datePickerDoneWithDate(Date /*date*/, UIView* /*element*/) {}

    // `mode` is the system's date picker mode; the handle gets the date, or none on cancel. The
    // picker, which shows no title, says what it chooses (`name`) to the screen reader.
    void showDateTimePicker(std::int64_t mode, Date initDate, std::optional<Date> minDate,
                            std::optional<Date> maxDate, UIView* view, DatePickerHandle handle,
                            const std::string& name = {});
    // The numbers from `min` to `max`; the handle gets the number, or -1 on cancel.
    void showNumPicker(std::int32_t min, std::int32_t max, std::int32_t cur, UIView* view, NumPickerHandle handle);

    std::shared_ptr<ActionSheetDatePicker> datePicker() const { return datePicker_.lock(); }
    std::shared_ptr<ActionSheetStringPicker> numPicker() const { return numPicker_.lock(); }

private:
    static void showBirthdayPicker(std::function<void(Date date, UIView* element)> done, UIView* origin);

    DatePickerHandle datePickerHandle_;
    NumPickerHandle numPickerHandle_;
    // The pickers on show; the platform keeps them while they show.
    std::weak_ptr<ActionSheetDatePicker> datePicker_;
    std::weak_ptr<ActionSheetStringPicker> numPicker_;
};

}  // namespace quelto
