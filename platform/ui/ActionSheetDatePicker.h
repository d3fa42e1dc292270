#pragma once
// The date picker of the pickers that slide up (see AbstractActionSheetPicker): a mode, a
// selected date kept between an optional earliest and latest date, and a done and a cancel
// callback. Its wheel shows days as "2024-05-01" (date mode), times of day as "08:30" (time
// mode) or both as "2024-05-01 08:30", a day or a minute a step, in the device's time zone.

#include <functional>
#include <optional>

#include "foundation/Clock.h"
#include "ui/AbstractActionSheetPicker.h"

namespace quelto {

enum class UIDatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class ActionSheetDatePicker : public AbstractActionSheetPicker {
public:
    using DoneBlock = std::function<void(ActionSheetDatePicker* picker, Date selectedDate, UIView* origin)>;
    using CancelBlock = std::function<void(ActionSheetDatePicker* picker)>;

    ActionSheetDatePicker(std::optional<std::string> title, UIDatePickerMode mode, Date selectedDate, UIView* origin,
                          DoneBlock done, CancelBlock cancel = {});

    UIDatePickerMode datePickerMode() const { return mode_; }
    Date selectedDate() const { return selectedDate_; }
    const std::optional<Date>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<Date> date);
    const std::optional<Date>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<Date> date);

    // The user turned the wheels to `date`; the picker keeps it within its bounds.
    void selectDate(Date date);

    std::string valueText(int offset) const override;
    bool chooseValue(const std::string& text) override;

protected:
    void notifyTargetDone() override;
    void notifyTargetCancel() override;

private:
    Date bounded(Date date) const;
    bool showsDay() const { return mode_ == UIDatePickerMode::Date || mode_ == UIDatePickerMode::DateAndTime; }

    UIDatePickerMode mode_;
    Date selectedDate_;
    std::optional<Date> minimumDate_;
    std::optional<Date> maximumDate_;
    DoneBlock done_;
    CancelBlock cancel_;
};

}  // namespace quelto
