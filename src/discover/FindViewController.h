#pragma once
// The discover tab: under its bar, three large buttons, one per kind of post list (activities,
// votes, shows), each with a red point while new posts of that kind were announced. The main
// screen makes the page on the tab's first visit, places its view, and tells it when the tab
// is shown (the buttons spring in from the right edge, one after the other) and left (they
// go back off the edge at once). Main thread only; the counters may change on any thread and
// the page follows them on the main queue.

#include <array>
#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVRedPointBtn;
class UIFont;

class FindViewController : public QVViewController {
public:
    enum class ListKind { Activities, Votes, Shows };

    static constexpr UIColor kRedPointColor = UIColor::fromRGB(241, 122, 93);

    void viewDidLoad() override;

    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<UIViewController>& parent) { parent_ = parent; }

    void setupUI();
    // The tab was shown, and left.
    void viewVisable();
    void viewInVisable();
    void updateBtnRedPointState();

    void activityAction();
    void voteAction();
    void showAction();

    // The side of the buttons and their title font, by the screen the app runs on.
    static double buttonSide();
    static UIFont titleFont();

    QVRedPointBtn* activityBtn() const { return activityBtn_.get(); }
    QVRedPointBtn* voteBtn() const { return voteBtn_.get(); }
    QVRedPointBtn* showBtn() const { return showBtn_.get(); }

private:
    // A button's picture, title, action, field and counter.
    struct Slot;
    // The three buttons from top to bottom.
    static const std::array<Slot, 3>& slots();

    void setupNav();
    void setupKVO();
    std::shared_ptr<QVRedPointBtn> makeButton(const Slot& slot);
    // Where the button of `row` (0 to 2) rests while shown.
    CGRect restingFrame(int row);
    // Opens the all-users list of `kind` on the main screen's navigation and records the tap.
    void openList(ListKind kind);
    void showSpringAnimation(QVRedPointBtn& button, CGRect target, double beginTime);

    std::weak_ptr<UIViewController> parent_;
    std::unique_ptr<KVOController> countersKVO_;
    std::shared_ptr<QVRedPointBtn> activityBtn_;
    std::shared_ptr<QVRedPointBtn> voteBtn_;
    std::shared_ptr<QVRedPointBtn> showBtn_;
};

}  // namespace quelto
