#pragma once
// One flip-style cell of the countdown: two digits that flip over to a new number whenever
// the number is set. The cell observes its own number and flips on the main queue afterwards;
// the observation ends with the cell.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/KVOController.h"
#include "foundation/Observable.h"
#include "ui/UILabel.h"

namespace quelto {

class QVCountDownAtomView : public QVBaseView {
public:
    explicit QVCountDownAtomView(CGRect frame);
    ~QVCountDownAtomView() override;

    std::int64_t number() const { return number_.get(); }
    // Starts the flip to the new number.
    void setNumber(std::int64_t number) { number_.set(number); }

    QVBaseView* countDownContainView() const { return countDownContainView_.get(); }
    // A new digits label for the current number.
    std::shared_ptr<UILabel> getCountDownLableView();
    // Flips the label on show over to one with the current number.
    void updateCountDownLableText();

    void base_cleanKVO();
    void base_setupKVO();
    void setupKVO();

private:
    void setupUI();

    Observable<std::int64_t> number_{0};
    std::shared_ptr<QVBaseView> countDownContainView_;
    std::unique_ptr<KVOController> kvoController_;
};

}  // namespace quelto
