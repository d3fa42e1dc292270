#pragma once
// The strip above a post made inside an activity: a tag icon and the activity's title in the
// app's green. A tap asks the host to open the activity, unless the post is still being sent.
// Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseCard.h"

namespace quelto {

class UILabel;

class QVActivityShowTitleCard : public QVBaseCard {
public:
    static constexpr double kHeight = 25;

    explicit QVActivityShowTitleCard(CGRect frame = CGRectZero) : QVBaseCard(frame) {}

    static double getCardHeight() { return kHeight; }
    static double getCardHeight(const QVPublishAtom& /*post*/, double /*maxWidth*/,
                                bool /*lineLimit*/) {
        return kHeight;
    }

    void update(const std::shared_ptr<QVPublishAtom>& post) override;
    void showAction();

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    UILabel* showTitleLable() const { return showTitleLable_.get(); }
    UIView* spLineView() const { return spLineView_.get(); }

private:
    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<UIView> spLineView_;
    std::shared_ptr<UILabel> showTitleLable_;
};

}  // namespace quelto
