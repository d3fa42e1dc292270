#pragma once
// The time left until a moment, as a row of flip-style cells each followed by a unit word:
// days, hours and minutes while at least one whole day is left, then hours, minutes and
// seconds during the last day. It ticks once a second and stops at zero.
//
// The view owns its timer, so the count stops when the view goes; nothing fires into a view
// that has gone. The timer runs on the run loop of the thread that started it (the main one).

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVCountDownAtomView.h"
#include "foundation/Clock.h"
#include "foundation/Timer.h"

namespace quelto {

class QVCountDownView : public QVBaseView {
public:
    // The shown fields.
    static constexpr std::int32_t kDay = 1;
    static constexpr std::int32_t kHour = 2;
    static constexpr std::int32_t kMinute = 4;
    static constexpr std::int32_t kSecond = 8;
    static constexpr std::int64_t kMaxDays = 99;

    explicit QVCountDownView(CGRect frame);
    ~QVCountDownView() override;

    Date deadline() const { return deadline_; }
    // Shows days, hours and minutes while a whole day is left, else hours, minutes and seconds.
    void setDeadline(Date deadline);
    std::int32_t countDownComponet() const { return countDownComponet_; }
    // Takes effect at the next setupUI.
    void setCountDownComponet(std::int32_t componet) { countDownComponet_ = componet; }

    const std::shared_ptr<QVCountDownAtomView>& dayCountDownAtomView() const { return dayCountDownAtomView_; }
    const std::shared_ptr<QVCountDownAtomView>& hourCountDownAtomView() const { return hourCountDownAtomView_; }
    const std::shared_ptr<QVCountDownAtomView>& minuteCountDownAtomView() const { return minuteCountDownAtomView_; }
    const std::shared_ptr<QVCountDownAtomView>& secondCountDownAtomView() const { return secondCountDownAtomView_; }
    QVBaseView* containView() const { return containView_.get(); }
    Timer* countDownTimer() const { return countDownTimer_.get(); }

    void setupUI();
    void startCountDown();
    void stopCountDown();
    void countDownAction();

private:
    struct TimeLeft {
        std::int64_t days;
        std::int64_t hours;
        std::int64_t minutes;
        std::int64_t seconds;
    };
    TimeLeft timeLeft() const;
    std::shared_ptr<QVCountDownAtomView>& cellOf(std::int32_t field);

    Date deadline_{};
    std::int32_t countDownComponet_ = kDay | kHour | kMinute;
    std::shared_ptr<QVCountDownAtomView> dayCountDownAtomView_;
    std::shared_ptr<QVCountDownAtomView> hourCountDownAtomView_;
    std::shared_ptr<QVCountDownAtomView> minuteCountDownAtomView_;
    std::shared_ptr<QVCountDownAtomView> secondCountDownAtomView_;
    std::shared_ptr<QVBaseView> containView_;
    std::unique_ptr<Timer> countDownTimer_;
};

}  // namespace quelto
