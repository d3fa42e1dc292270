/*
 * Builds one group of the sheet and works out its height and layout for a given width. The height
 * functions and layoutSubviews share the same text measurements and must agree, since the sheet
 * sizes the section by heightForWidth and layoutSubviews then fills that frame. Buttons, styles
 * and separators are parallel lists, filled together in the constructor and matched by index.
 */
#include "ui/ActionSheetSection.h"

#include <algorithm>

namespace quelto {

ActionSheetSection::ActionSheetSection(std::optional<std::string> title, std::optional<std::string> message,
                                       const std::vector<std::string>& buttonTitles, ActionSheetButtonStyle style) {
    const auto makeLabel = [this](std::string text) {
        auto label = std::make_shared<UILabel>();
        label->setText(std::move(text));
        // Zero lines means no limit, so long texts wrap and the measured height grows with them.
        label->setNumberOfLines(0);
        label->setFont(UIFont::systemFontOfSize(13));
        label->setTextColor(UIColor::grayColor());
        label->setTextAlignment(NSTextAlignment::Center);
        addSubview(label);
        return label;
    };
    if (title) {
        titleLabel_ = makeLabel(std::move(*title));
    }
    if (message) {
        messageLabel_ = makeLabel(std::move(*message));
    }
    layer().cornerRadius = 4;
    setClipsToBounds(true);
    for (const std::string& buttonTitle : buttonTitles) {
        // One separator, one button and one style are added on each pass; layoutSubviews indexes
        // separators_ by button row and relies on this.
        separators_.push_back(std::make_shared<UIView>());
        addSubview(separators_.back());
        // Only a starting frame: layoutSubviews later sets the width and kButtonHeight.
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
    // An index past the end reads as Default, just as setButtonStyle ignores one.
    return index < styles_.size() ? styles_[index] : ActionSheetButtonStyle::Default;
}

namespace {

constexpr double kSectionTextInset = 16;
constexpr double kSectionTextGap = 12;
constexpr double kSectionHairline = 0.5;

// A label's height at `width`, none for a missing or empty one.
double sectionTextHeight(const UILabel* label, double width) {
    if (!label || label->text().empty()) {
        return 0;
    }
    // Measured at the width that layoutSubviews gives the label: 288 for a section 320 wide.
    return label->sizeThatFits(CGSizeMake(width - 2 * kSectionTextInset, CGFLOAT_MAX)).height;
}

}  // namespace

double ActionSheetSection::textsHeight(double width) const {
    const double title = sectionTextHeight(titleLabel_.get(), width);
    const double message = sectionTextHeight(messageLabel_.get(), width);
    if (title + message <= 0) {
        return 0;
    }
    // A title 16 high and a message 32 high give 16 + 32 + 4 between them + 24 for the gaps above
    // and below, 76 in all.
    return title + message + (title > 0 && message > 0 ? 4 : 0) + 2 * kSectionTextGap;
}

double ActionSheetSection::heightForWidth(double width) const {
    const double texts = textsHeight(width);
    const double rows = static_cast<double>(buttons_.size());
    // The first button has a hairline only when texts stand above it. Three buttons alone take 150
    // + 2 * 0.5 = 151; under texts of 76 they take 76 + 150 + 1.5 = 227.5. The max keeps a section
    // with neither texts nor buttons at 0 instead of below it.
    const double hairlines = std::max(0.0, rows - (texts > 0 ? 0 : 1));
    return texts + rows * kButtonHeight + hairlines * kSectionHairline;
}

void ActionSheetSection::setSeparatorColor(const UIColor& color) {
    for (const auto& separator : separators_) {
        separator->setBackgroundColor(color);
    }
}

void ActionSheetSection::layoutSubviews() {
    const double width = bounds().size.width;
    const double textWidth = width - 2 * kSectionTextInset;
    double y = kSectionTextGap;
    for (UILabel* label : {titleLabel_.get(), messageLabel_.get()}) {
        const double height = sectionTextHeight(label, width);
        if (label) {
            label->setFrame(CGRectMake(kSectionTextInset, y, textWidth, height));
        }
        // A missing or empty label takes no space and adds no gap.
        y += height > 0 ? height + 4 : 0;
    }
    // Starts again from the full text height, because the loop leaves out the lower gap: with
    // texts of 16 and 32 it ends at 68, not 76.
    y = textsHeight(width);
    for (std::size_t row = 0; row < buttons_.size(); ++row) {
        // y is 0 only for the first row of a section without texts; its hairline is hidden and
        // takes no height, matching the count in heightForWidth.
        separators_[row]->setHidden(y == 0);
        separators_[row]->setFrame(CGRectMake(0, y, width, kSectionHairline));
        y += y == 0 ? 0 : kSectionHairline;
        buttons_[row]->setFrame(CGRectMake(0, y, width, kButtonHeight));
        y += kButtonHeight;
    }
}

}  // namespace quelto
