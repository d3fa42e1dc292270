#pragma once
// The feedback form: a free text of at most 1,000 UTF-16 units (a longer change is refused
// whole; a composition that passes the limit is cut when it ends, never inside a character),
// sent as typed with POST "/setting/feedback/". A blank text is refused with a shake; a failed
// send keeps the text for another try.

#include <memory>

#include "settings/BaseSetViewController.h"
#include "ui/UITextViewDelegate.h"

namespace quelto {

class QVBtn;
class UILabel;
class UITextView;

class IdeaFeedbackViewController : public BaseSetViewController, public UITextViewDelegate {
public:
    static constexpr std::size_t kMaxFeedbackLength = 1000;

    IdeaFeedbackViewController() = default;

    void setupUI() override;

    UITextView* feedbackTextView() const { return feedbackTextView_.get(); }
    UILabel* placeHolderLable() const { return placeHolderLable_.get(); }
    UILabel* countRemindLabel() const { return countRemindLabel_.get(); }
    QVBtn* rightitem() const { return rightitem_.get(); }

    void saveAction();
    void changeRightItemStatus();
    void setRemindLabel(std::size_t length);

    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;

private:
    void sent(bool success);

    std::shared_ptr<UITextView> feedbackTextView_;
    std::shared_ptr<UILabel> placeHolderLable_;
    std::shared_ptr<UILabel> countRemindLabel_;
    std::shared_ptr<QVBtn> rightitem_;
};

}  // namespace quelto
