#pragma once
// One section of the sectioned action sheet: an optional title and message over a column of
// buttons. The buttons are ordinary buttons, so callers give them colours and pictures per
// state, and tests tap them. Laid out as a rounded group: the texts centred at the top, then a
// row for each button, a hairline between them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

enum class ActionSheetButtonStyle { Default, Cancel, Destructive };

class ActionSheetSection : public UIView {
public:
    ActionSheetSection(std::optional<std::string> title, std::optional<std::string> message,
                       const std::vector<std::string>& buttonTitles,
                       ActionSheetButtonStyle style = ActionSheetButtonStyle::Default);

    UILabel* titleLabel() const { return titleLabel_.get(); }
    UILabel* messageLabel() const { return messageLabel_.get(); }
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }
    void setButtonStyle(ActionSheetButtonStyle style, std::size_t index);
    ActionSheetButtonStyle buttonStyle(std::size_t index) const;

    static constexpr double kButtonHeight = 50;
    // The group's height at that width.
    double heightForWidth(double width) const;
    void layoutSubviews() override;
    void setSeparatorColor(const UIColor& color);

private:
    // The height of the title and the message above the buttons; 0 without them.
    double textsHeight(double width) const;

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    std::vector<ActionSheetButtonStyle> styles_;
    // The hairline above each button.
    std::vector<std::shared_ptr<UIView>> separators_;
};

}  // namespace quelto
