#pragma once
// The home tab's card of area 4: one line that steps through the posts made inside activities
// every 2.5 s, each sliding in from below; a tap on the line or on its button hands the post on
// show to the host.
//
// The card owns its repeating timer, which holds the card weakly: the timer stops when the
// card leaves the window (and starts again, without a step, when it comes back with posts), and
// goes with the card, so a removed card neither ticks nor stays alive. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Timer.h"
#include "home/HomeAreaCard.h"
#include "ui/CycleLabel.h"

namespace quelto {

class HomeActivityShowAlertView : public HomeAreaCard {
public:
    static constexpr double kHeight = 42;
    static constexpr Duration kShowInterval = std::chrono::milliseconds(2500);

    explicit HomeActivityShowAlertView(CGRect frame);

    // Builds the line for the posts and starts stepping through them; an empty list leaves the
    // card blank and still.
    void update(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);

    // The timer, stepping once at once.
    void startShowAnimation();
    void stopShowAnimation();
    // One step: the next post's line.
    void showAction();
    // The host's handle with the post on show.
    void activityShowAction();

    // What the line says for a post: a vote's title, else the text, else a picture or voice
    // mark, else the title.
    static std::string lineFor(const QVPublishAtom& atom);

    CycleLabel* showLable() const { return showLable_.get(); }
    Timer* showTimer() const { return showTimer_.get(); }
    std::int64_t curIndex() const { return curIndex_; }
    const std::vector<std::shared_ptr<QVPublishAtom>>& activityArray() const { return activityArray_; }

protected:
    void didMoveToWindow() override;

private:
    void setupUI();
    void scheduleShowTimer();
    std::shared_ptr<QVPublishAtom> shownAtom() const;

    std::shared_ptr<CycleLabel> showLable_;
    std::unique_ptr<Timer> showTimer_;
    std::vector<std::shared_ptr<QVPublishAtom>> activityArray_;
    // Never reset: a new list goes on counting from here.
    std::int64_t curIndex_ = 0;
};

}  // namespace quelto
