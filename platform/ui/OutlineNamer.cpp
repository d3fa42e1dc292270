#include "ui/OutlineNamer.h"

#include <algorithm>
#include <cmath>

#include "foundation/UTF16.h"

#include "ui/NSAttributedString.h"
#include "ui/ScreenOutline.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/ViewReach.h"

namespace quelto {

namespace {

// The most room between a label and the untitled button that it names.
constexpr double kButtonLabelGap = 20;

// The text without the pictures set in it (each stands on an object replacement character)
// and the spaces that kept them apart from the words.
std::string withoutPictures(const std::string& text) {
    static const std::string kPicture = "\uFFFC";
    if (text.find(kPicture) == std::string::npos) {
        return text;
    }
    std::string words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(kPicture, at);
        words.append(text, at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? text.size() : next + kPicture.size();
    }
    const auto first = words.find_first_not_of(' ');
    return first == std::string::npos ? "" : words.substr(first, words.find_last_not_of(' ') - first + 1);
}

// The labels shown in `view`'s tree, none of a control's (its title) nor of `skipped`'s.
void collectLabels(const UIView& view, const UIView* skipped, std::vector<const UILabel*>& labels) {
    if (&view == skipped || !ViewReach::isShown(view)) {
        return;
    }
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        labels.push_back(label);
        return;
    }
    if (dynamic_cast<const UIControl*>(&view)) {
        return;
    }
    for (const auto& subview : view.subviews()) {
        collectLabels(*subview, skipped, labels);
    }
}

// The text of the label that names `control` as a form does: on its left (its text's middle
// before the control, its text not reaching the control's middle: a row's title label spans
// the row under its switch; with a `maxGap`, its box ending at most that far before the
// control), on its line (the label's height holds the control's middle), the nearest one, among
// what the control's parent or grandparent shows. Only a guess, for a control that says
// nothing of itself.
std::string labelOnTheLeft(const UIView& control, double maxGap = CGFLOAT_MAX) {
    const CGRect own = ViewReach::reachableRect(control);
    const double middle = CGRectGetMidY(own);
    const UIView* around = control.superview();
    for (int level = 0; level < 2 && around; ++level, around = around->superview()) {
        std::vector<const UILabel*> labels;
        collectLabels(*around, &control, labels);
        const UILabel* nearest = nullptr;
        double nearestRight = 0;
        for (const UILabel* label : labels) {
            const CGRect rect = ViewReach::reachableRect(*label);
            const bool onTheLine = CGRectGetMinY(rect) <= middle && middle <= CGRectGetMaxY(rect);
            if (CGRectGetWidth(rect) <= 0 || !onTheLine || OutlineNamer::labelText(*label).empty() ||
                label->textAlignment() == NSTextAlignment::Center) {
                continue;  // a centred title names nothing beside it
            }
            const CGRect text = OutlineNamer::textRectOf(*label);
            // A title with the bar's button over its end names nothing either.
            const bool title = CGRectGetMaxX(text) > CGRectGetMidX(own);
            // A button named so comes right after the label's box, not over its end.
            const double gap = CGRectGetMinX(own) - CGRectGetMaxX(rect);
            const bool before = CGRectGetMidX(text) < CGRectGetMinX(own) &&
                                (maxGap == CGFLOAT_MAX || (gap > -0.5 && gap <= maxGap));
            if (before && !title && (!nearest || CGRectGetMaxX(text) > nearestRight)) {
                nearest = label;
                nearestRight = CGRectGetMaxX(text);
            }
        }
        if (nearest) {
            return OutlineNamer::labelText(*nearest);
        }
    }
    return "";
}

// A mark's state, as a switch's is "on" or "off": "ticked", "not ticked", or "locked" for one
// that cannot change; empty for a view that is no mark.
std::string tickState(const UIView& view) {
    UIAccessibilityTraits traits = view.accessibilityTraits();
    // As on the phone, a selected button reads as selected.
    if (const auto* button = dynamic_cast<const UIButton*>(&view); button && button->isSelected()) {
        traits |= UIAccessibilityTraitSelected;
    }
    if (!(traits & UIAccessibilityTraitToggleButton)) {
        return "";
    }
    if (traits & UIAccessibilityTraitNotEnabled) {
        return "locked";
    }
    return traits & UIAccessibilityTraitSelected ? "ticked" : "not ticked";
}

// The state of the first mark a row shows outside its controls (which list their own).
std::string rowTickState(const UIView& view) {
    if (!ViewReach::isShown(view) || dynamic_cast<const UIControl*>(&view)) {
        return "";
    }
    if (std::string state = tickState(view); !state.empty()) {
        return state;
    }
    for (const auto& subview : view.subviews()) {
        if (std::string state = rowTickState(*subview); !state.empty()) {
            return state;
        }
    }
    return "";
}

// Whether a lit red point shows in `view`'s tree; `intoControls` false stops at controls
// (a row's controls list their own).
bool showsLitPoint(const UIView& view, bool intoControls) {
    if (!ViewReach::isShown(view)) {
        return false;
    }
    if (OutlineNamer::isLitPoint(view)) {
        return true;
    }
    return std::any_of(view.subviews().begin(), view.subviews().end(), [intoControls](const auto& subview) {
        return (intoControls || !dynamic_cast<const UIControl*>(subview.get())) &&
               showsLitPoint(*subview, intoControls);
    });
}

std::string withNew(const std::string& state, bool lit) { return OutlineNamer::joinedDetail(state, lit ? "new" : ""); }

}  // namespace

std::string OutlineNamer::labelText(const UILabel& label) {
    return UTF16::trimmedWhiteSpace(
        withoutPictures(label.attributedText() ? label.attributedText()->string() : label.text()));
}

std::string OutlineNamer::buttonText(const UIButton& button) {
    std::string title = button.currentTitle();
    if (title.empty()) {
        if (const auto styled = button.attributedTitleForState(button.state())) {
            title = withoutPictures(styled->string());
        }
    }
    return title;
}

std::string OutlineNamer::pictureName(const UIButton& button) {
    for (const auto& picture : {button.currentImage(), button.currentBackgroundImage()}) {
        if (picture && !picture->name().empty()) {
            return picture->name();
        }
    }
    return "";
}

std::string OutlineNamer::barButtonText(const UIBarButtonItem& item) {
    if (!item.title().empty()) {
        return item.title();
    }
    if (const auto* button = dynamic_cast<const UIButton*>(item.customView().get())) {
        const std::string title = buttonText(*button);
        return title.empty() ? pictureName(*button) : title;
    }
    return item.image() ? item.image()->name() : "";
}

std::string OutlineNamer::buttonName(const UIButton& button) {
    // What it tells the screen reader is what the reader says, also over a title that shows
    // only part of it (a like count's button).
    if (const std::string& told = button.accessibilityLabel(); !told.empty()) {
        return told;
    }
    if (std::string title = buttonText(button); !title.empty()) {
        return title;
    }
    // An untitled button right after a label (an option's tick) goes by it, and shows it; one
    // further along the line (a card's share button after its author) does not.
    return labelOnTheLeft(button, kButtonLabelGap);
}

std::string OutlineNamer::switchName(const UIView& toggle) {
    const std::string& told = toggle.accessibilityLabel();
    return told.empty() ? labelOnTheLeft(toggle) : told;
}

std::string OutlineNamer::fieldName(const UIView& field, const std::string& hint) {
    if (!hint.empty()) {
        return "";
    }
    return field.accessibilityLabel().empty() ? labelOnTheLeft(field) : field.accessibilityLabel();
}

std::string OutlineNamer::hintInside(const UIView& input) {
    std::vector<const UILabel*> labels;
    for (const auto& subview : input.subviews()) {
        collectLabels(*subview, nullptr, labels);
    }
    for (const UILabel* label : labels) {
        if (std::string text = labelText(*label); !text.empty()) {
            return text;
        }
    }
    return "";
}

std::string OutlineNamer::fieldDetail(const std::string& placeholder, bool focused) {
    std::string detail = placeholder.empty() ? "" : "placeholder " + ScreenOutline::quoted(placeholder);
    return joinedDetail(detail, focused ? "focused" : "");
}

std::string OutlineNamer::fieldDetail(const std::string& hint, const UIView& field, bool focused) {
    // A field without a hint goes by what it tells the screen reader, which the line shows as
    // it shows nowhere else.
    const std::string& told = field.accessibilityLabel();
    const std::string named = hint.empty() && !told.empty() ? "named " + ScreenOutline::quoted(told) : "";
    return joinedDetail(named, fieldDetail(hint, focused));
}

std::optional<OutlineNamer::Shown> OutlineNamer::shownAsLabel(const UIView& view) {
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        // A mark made of a label without text (a red point) reads as what it tells the screen
        // reader, below.
        if (std::string text = labelText(*label); !text.empty() || label->accessibilityLabel().empty()) {
            // One that says it acts as a button (a text with a tap recogniser) is listed as one,
            // by what it tells the screen reader when it tells something (a count beside a
            // picture, by what it counts).
            const bool button = (label->accessibilityTraits() & UIAccessibilityTraitButton) != 0;
            if (button && !label->accessibilityLabel().empty()) {
                text = label->accessibilityLabel();
            }
            return Shown{button ? "button" : "label", std::move(text)};
        }
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view); field && !field->isEnabled()) {
        return Shown{"label", field->text().empty() ? field->placeholder() : field->text()};
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view); textView && !textView->isEditable()) {
        return Shown{"label", textView->text()};
    }
    if (const auto* button = dynamic_cast<const UIButton*>(&view); button && !button->isUserInteractionEnabled()) {
        if (std::string title = buttonText(*button); !title.empty()) {
            return Shown{"label", std::move(title)};
        }
    }
    // Any other view that tells the screen reader what it is: a picture, or a button when it
    // says it acts as one (a picture with a tap recogniser); a group's name is no item.
    if (!dynamic_cast<const UIControl*>(&view) && !dynamic_cast<const UITextView*>(&view) &&
        !view.accessibilityLabel().empty() && view.accessibilityContainerType() == UIAccessibilityContainerType::None) {
        const bool button = (view.accessibilityTraits() & UIAccessibilityTraitButton) != 0;
        return Shown{button ? "button" : "picture", view.accessibilityLabel()};
    }
    return std::nullopt;
}

std::string OutlineNamer::buttonState(const UIView& button) {
    return withNew(tickState(button), showsLitPoint(button, true));
}

std::string OutlineNamer::rowState(const UIView& row) { return withNew(rowTickState(row), showsLitPoint(row, false)); }

bool OutlineNamer::isLitPoint(const UIView& view) {
    return (view.accessibilityTraits() & UIAccessibilityTraitLitPoint) != 0;
}

CGRect OutlineNamer::textRectOf(const UIView& view) {
    const CGRect rect = ViewReach::reachableRect(view);
    const auto* label = dynamic_cast<const UILabel*>(&view);
    if (!label || CGRectGetWidth(rect) <= 0) {
        return rect;
    }
    const CGSize lines = label->sizeThatFits(CGSizeMake(label->bounds().size.width, CGFLOAT_MAX));
    const double width = std::min(CGRectGetWidth(rect), lines.width);
    switch (label->textAlignment()) {
        case NSTextAlignment::Right:
            return CGRectMake(CGRectGetMaxX(rect) - width, rect.origin.y, width, rect.size.height);
        case NSTextAlignment::Center:
            return CGRectMake(CGRectGetMidX(rect) - width / 2, rect.origin.y, width, rect.size.height);
        default:
            return CGRectMake(rect.origin.x, rect.origin.y, width, rect.size.height);
    }
}

std::string OutlineNamer::coverName(const UIView& view, const std::string& listed) {
    // The group it belongs to names it (a search's results, whose list lies over the other).
    for (const UIView* at = &view; at; at = at->superview()) {
        if (at->accessibilityContainerType() != UIAccessibilityContainerType::None && !at->accessibilityLabel().empty()) {
            return ScreenOutline::quoted(at->accessibilityLabel());
        }
    }
    if (!listed.empty()) {
        return "what shows " + listed;
    }
    const CGRect rect = ViewReach::reachableRect(view);
    const auto at = [](double value) { return std::to_string(static_cast<int>(std::lround(value))); };
    return "a view that shows nothing, from " + at(CGRectGetMinX(rect)) + " " + at(CGRectGetMinY(rect)) + " to " +
           at(CGRectGetMaxX(rect)) + " " + at(CGRectGetMaxY(rect));
}

std::string OutlineNamer::dots(const std::string& text) {
    std::string shown;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            shown += "\u2022";
        }
    }
    return shown;
}

std::string OutlineNamer::joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            text += text.empty() ? part : " | " + part;
        }
    }
    return text;
}

std::string OutlineNamer::joinedDetail(const std::string& first, const std::string& second) {
    return first.empty() || second.empty() ? first + second : first + " " + second;
}

}  // namespace quelto
