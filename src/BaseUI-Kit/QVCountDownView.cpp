/*
 * Splits the time up to deadline_ into fields, shows a cell and a unit word for each bit set in
 * countDownComponet_, and refreshes them from a timer. setDeadline chooses the fields and rebuilds
 * the row but does not start the timer; startCountDown does. Each tick works from the clock
 * instead of counting down, so a late tick adds no lasting error.
 */
#include "BaseUI-Kit/QVCountDownView.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NSCalendar.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr std::int32_t kDaysHoursMinutes = QVCountDownView::kDay | QVCountDownView::kHour | QVCountDownView::kMinute;
constexpr std::int32_t kHoursMinutesSeconds =
    QVCountDownView::kHour | QVCountDownView::kMinute | QVCountDownView::kSecond;
constexpr double kUnitWidth = 20;

struct Field {
    std::int32_t bit;
    const char* unitKey;
};
// The order here is the order of the cells from left to right.
constexpr Field kFields[] = {{QVCountDownView::kDay, "GLOBAL_DAY"},
                             {QVCountDownView::kHour, "GLOBAL_HOUR"},
                             {QVCountDownView::kMinute, "GLOBAL_MINUTE"},
                             {QVCountDownView::kSecond, "GLOBAL_SECOND"}};

// Setting a number starts a flip, so an unchanged field is left alone. A cell is null if its field
// has never been shown.
void setIfChanged(const std::shared_ptr<QVCountDownAtomView>& cell, std::int64_t number) {
    if (cell && cell->number() != number) {
        cell->setNumber(number);
    }
}

}  // namespace

QVCountDownView::QVCountDownView(CGRect frame) : QVBaseView(frame) {}

QVCountDownView::~QVCountDownView() { logFunctionAndLine(); }

QVCountDownView::TimeLeft QVCountDownView::timeLeft() const {
    // Both calculations below use this one reading, so the days and the smaller parts describe the
    // same moment.
    const Date now = AppContext::current().clock().now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline_ - now).count();
    const NSDateComponents parts = NSCalendar::componentsFromDateToDate(now, deadline_);
    // Whole days only: 93784 seconds left gives 1 day, and 86399 gives 0, which counts as the last
    // day.
    return TimeLeft{seconds / 86400, parts.hour, parts.minute, parts.second};
}

void QVCountDownView::setDeadline(Date deadline) {
    deadline_ = deadline;
    countDownComponet_ = timeLeft().days <= 0 ? kHoursMinutesSeconds : kDaysHoursMinutes;
    setupUI();
}

// Returns a reference so that setupUI can store a new cell through it. Any value other than the
// first three bits means seconds.
std::shared_ptr<QVCountDownAtomView>& QVCountDownView::cellOf(std::int32_t field) {
    switch (field) {
        case kDay: return dayCountDownAtomView_;
        case kHour: return hourCountDownAtomView_;
        case kMinute: return minuteCountDownAtomView_;
        default: return secondCountDownAtomView_;
    }
}

void QVCountDownView::setupUI() {
    if (containView_) {
        containView_->removeFromSuperview();
    }
    const CGSize size = bounds().size;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), this);
    containView_->setBackgroundColor(UIColor::whiteColor());
    const int shown = std::popcount(static_cast<unsigned>(countDownComponet_ & (kDay | kHour | kMinute | kSecond)));
    // With no field to show, the cell width below would be a division by zero.
    if (shown == 0) {
        return;
    }
    const double containWidth = containView_->bounds().size.width;
    const double containHeight = containView_->bounds().size.height;
    // The unit words take a fixed 20 each and the cells share the rest. A width of 240 with three
    // fields gives (240 - 60) / 3 = 60, so the cells start at 0, 80 and 160.
    const double cellWidth = (containWidth - kUnitWidth * shown) / shown;
    double x = 0;
    for (const Field& field : kFields) {
        if ((countDownComponet_ & field.bit) == 0) {
            continue;
        }
        auto cell = std::make_shared<QVCountDownAtomView>(CGRectMake(x, 0, cellWidth, size.height));
        containView_->addSubview(cell);
        cellOf(field.bit) = std::move(cell);
        auto unit = QVUtils::insertLabel(CGRectMake(x + cellWidth, 0, kUnitWidth, containHeight),
                                         NSLocalizedString(field.unitKey), containView_.get());
        unit->setTextAlignment(NSTextAlignment::Center);
        unit->setTextColor(UIColor::fromRGB(50, 50, 50));
        unit->setFont(UIFont::boldSystemFontOfSize(12));
        x += cellWidth + kUnitWidth;
    }
}

void QVCountDownView::startCountDown() {
    stopCountDown();
    countDownTimer_ = Timer::scheduled(std::chrono::seconds{1}, true, [this] { countDownAction(); });
    // The cells show the right values at once, not a second later.
    countDownTimer_->fire();
}

void QVCountDownView::stopCountDown() {
    if (countDownTimer_) {
        countDownTimer_->invalidate();
        countDownTimer_.reset();
    }
}

void QVCountDownView::countDownAction() {
    TimeLeft left = timeLeft();
    // The cap keeps the day cell to two digits; it stays at 99 until fewer days are left.
    left.days = std::min(left.days, kMaxDays);
    // Only the exact days, hours and minutes set is switched; another choice of fields stays. The
    // rebuilt cells start at 0 and are filled from `left` just below.
    if (left.days <= 0 && countDownComponet_ == kDaysHoursMinutes) {
        // The last day has begun.
        setDeadline(deadline_);
    }
    if (left.days > 0 || left.hours > 0 || left.minutes > 0 || left.seconds > 0) {
        setIfChanged(dayCountDownAtomView_, left.days);
        setIfChanged(hourCountDownAtomView_, left.hours);
        setIfChanged(minuteCountDownAtomView_, left.minutes);
        setIfChanged(secondCountDownAtomView_, left.seconds);
        return;
    }
    // No part is positive any more, so the existing cells go to zero and the timer ends.
    for (const Field& field : kFields) {
        if (const auto& cell = cellOf(field.bit)) {
            cell->setNumber(0);
        }
    }
    stopCountDown();
}

}  // namespace quelto
