#pragma once
// The reply strip: a green strip naming the comment being answered (its host's user writes
// the text), with a close button at the right that cancels the reply. The label spans the
// whole strip, under the button.

#include <memory>

#include "feed/QVBaseAccessoryView.h"

namespace quelto {

class QVBtn;
class UILabel;

class QVReplayAccessoryView : public QVBaseAccessoryView {
public:
    explicit QVReplayAccessoryView(CGRect frame);

    UILabel* textLable() const { return textLable_.get(); }
    QVBtn* closeButton() const { return closeButton_.get(); }
    // The close button: asks the host to remove the strip.
    void closeAction();

private:
    void setupUI();

    std::shared_ptr<UILabel> textLable_;
    std::shared_ptr<QVBtn> closeButton_;
};

}  // namespace quelto
