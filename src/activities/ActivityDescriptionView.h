#pragma once
// The description section of an activity's pages: the whole text of the activity in a rich
// label, its links and phone numbers detected. A tapped link opens in the in-app browser (web
// addresses only), a tapped number goes to the call confirmation, and a long press offers to
// copy the text. The section is the text's height plus 8 pt above and below. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/AttributedLabelDelegate.h"

namespace quelto {

class AttributedLabel;

class ActivityDescriptionView : public QVBaseView, public AttributedLabelDelegate {
public:
    static constexpr double kMargin = 8;

    ActivityDescriptionView();

    // The section for `text` at `y` across `width`; gives its height.
    double update(const std::string& text, double y, double width);

    AttributedLabel* descriptionLable() const { return descriptionLable_.get(); }
    void copyLableAction();

    void attributedLabelDidSelectLinkWithURL(AttributedLabel* label, const std::string& url) override;
    void attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* label, const std::string& phoneNumber) override;
    void attributedLabelDidLongPressAtPoint(AttributedLabel* label, CGPoint point) override;

private:
    std::shared_ptr<AttributedLabel> descriptionLable_;
};

}  // namespace quelto
