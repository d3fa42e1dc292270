#pragma once
// The card of a post in a feed: a subclass gives its height and binds itself to a post; the
// base has neither. The content view is the subclass's, absent until it builds it.

#include <memory>
#include <stdexcept>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVPublishAtom;

class QVBaseCard : public QVBaseView {
public:
    explicit QVBaseCard(CGRect frame = CGRectZero) : QVBaseView(frame) {}

    // Each card class hides this with its own height.
    static double getCardHeight() { throw std::logic_error("QVBaseCard::getCardHeight has no height of its own"); }
    virtual void update(const std::shared_ptr<QVPublishAtom>& /*post*/) {
        throw std::logic_error("QVBaseCard::update is for the card classes");
    }

    const std::shared_ptr<UIView>& containView() const { return containView_; }
    double leftPadding() const { return leftPadding_; }
    void setLeftPadding(double padding) { leftPadding_ = padding; }

protected:
    std::shared_ptr<UIView> containView_;

private:
    double leftPadding_ = 0;
};

}  // namespace quelto
