#include "ui/ActionSheetSection.h"

namespace quelto {

ActionSheetSection::ActionSheetSection(std::optional<std::string> title, std::optional<std::string> message,
                                       const std::vector<std::string>& buttonTitles, ActionSheetButtonStyle style) {
    if (title) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setText(std::move(*title));
        titleLabel_->setNumberOfLines(0);
        addSubview(titleLabel_);
    }
    if (message) {
        messageLabel_ = std::make_shared<UILabel>();
        messageLabel_->setText(std::move(*message));
        messageLabel_->setNumberOfLines(0);
        addSubview(messageLabel_);
    }
    for (const std::string& buttonTitle : buttonTitles) {
        auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 0, 44));
        button->setTitle(buttonTitle, UIControlStateNormal);
        addSubview(button);
        buttons_.push_back(std::move(button));
        styles_.push_back(style);
    }
}

void ActionSheetSection::setButtonStyle(ActionSheetButtonStyle style, std::size_t index) {
    if (index < styles_.size()) {
        styles_[index] = style;
    }
}

ActionSheetButtonStyle ActionSheetSection::buttonStyle(std::size_t index) const {
    return index < styles_.size() ? styles_[index] : ActionSheetButtonStyle::Default;
}

}  // namespace quelto
