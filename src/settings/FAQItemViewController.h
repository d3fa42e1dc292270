#pragma once
// One frequently asked question with its answer. An answer that holds markup is shown as a web
// page's styled text (nothing of it runs or loads); any other is shown as it is.

#include <memory>

#include "settings/BaseSetViewController.h"

namespace quelto {

class QVBtn;
class QVNormalQuestion;
class UILabel;
class UITextView;

class FAQItemViewController : public BaseSetViewController {
public:
    FAQItemViewController() = default;

    void setFAQItem(std::shared_ptr<QVNormalQuestion> item) { faqItem_ = std::move(item); }
    const std::shared_ptr<QVNormalQuestion>& faqItem() const { return faqItem_; }

    void setupUI() override;
    void rightItemAction();
    // The answer view's height: what the answer needs (within the view's height less 200) plus 150.
    double calculateAnswerTextView();

    UILabel* questionLabel() const { return questionLabel_.get(); }
    UITextView* answerTextView() const { return answerTextView_.get(); }

private:
    std::shared_ptr<QVNormalQuestion> faqItem_;
    std::shared_ptr<QVBtn> feedbackButton_;
    std::shared_ptr<UILabel> questionLabel_;
    std::shared_ptr<UITextView> answerTextView_;
};

}  // namespace quelto
