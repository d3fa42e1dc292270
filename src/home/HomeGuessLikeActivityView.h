#pragma once
// The home tab's card of area 16: the activities the user may like, as summaries stacked with
// grey bands between them, under a header with the more button and above a footer button that
// also opens the full list. Rebuilt on every update. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "home/HomeAreaCard.h"

namespace quelto {

class HomeGuessLikeActivityView : public HomeAreaCard {
public:
    static constexpr double kBandHeight = 16;
    static constexpr double kFooterHeight = 44;

    explicit HomeGuessLikeActivityView(CGRect frame);

    // The card's height for `count` summaries at `width`.
    static double computeHeight(std::int32_t count, double width);

    void update(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms);

    const std::vector<std::shared_ptr<QVPublishAtom>>& activityArray() const { return activityArray_; }
    QVBtn* footerButton() const { return footerButton_.get(); }

private:
    void setupUI();

    std::vector<std::shared_ptr<QVPublishAtom>> activityArray_;
    std::shared_ptr<QVBtn> footerButton_;
};

}  // namespace quelto
