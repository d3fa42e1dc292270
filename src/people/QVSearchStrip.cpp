/*
 * Builds the search strip that sits above a list, with or without a button beside its field, and
 * holds the field to a length limit. The button variant starts from the plain strip and then moves
 * the field to make room. Nothing is remembered between calls: the caller keeps the returned parts
 * and passes them back to switch the strip to its progress display. The limit is applied at two
 * moments, before an edit is taken and to text already in the field, and both leave an input
 * method's unfinished composition alone.
 */
#include "people/QVSearchStrip.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBaseViewController.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "ui/UILabel.h"
#include "core/QVUtils.h"
#include "foundation/UTF16.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kSearchFieldX = 6;
constexpr double kSearchIconSide = 18;
constexpr double kSearchButtonFieldTop = 7;
constexpr double kSearchButtonPadding = 24;

}  // namespace

QVSearchStrip::Parts QVSearchStrip::insert(UIView* parent, CGRect frame, const UIColor& color,
                                           const std::string& placeholder, UITextFieldDelegate* delegate) {
    Parts parts;
    parts.strip = QVUtils::insertView(frame, parent);
    parts.strip->setBackgroundColor(color);
    // Centred in the strip's height with the same margin at both sides: a strip 320 wide gives a
    // field 308 wide.
    const CGRect fieldFrame = CGRectMake(kSearchFieldX, (frame.size.height - kFieldHeight) / 2,
                                         frame.size.width - 2 * kSearchFieldX, kFieldHeight);
    parts.field = std::make_shared<UITextField>(fieldFrame);
    parts.field->setBackgroundColor(UIColor::whiteColor());
    parts.field->setFont(UIFont::systemFontOfSize(15));
    parts.field->setPlaceholder(placeholder);
    parts.field->setClearButtonMode(UITextFieldViewMode::Always);
    parts.field->setReturnKeyType(UIReturnKeyType::Done);
    parts.field->setDelegate(delegate);
    // As wide as the field is high, so the icon, inset equally on both axes, sits in the middle of
    // the field's left end.
    auto square = std::make_shared<UIView>(CGRectMake(0, 0, kFieldHeight, kFieldHeight));
    const double inset = (kFieldHeight - kSearchIconSide) / 2;
    auto icon = std::make_shared<UIImageView>(CGRectMake(inset, inset, kSearchIconSide, kSearchIconSide));
    icon->setImage(UIImage::imageNamed("search_icon"));
    square->addSubview(std::move(icon));
    parts.field->setLeftView(std::move(square));
    parts.strip->addSubview(parts.field);
    return parts;
}

QVSearchStrip::ButtonParts QVSearchStrip::insertWithButton(UIView* parent, CGRect frame, const UIColor& color,
                                                           const std::string& placeholder,
                                                           UITextFieldDelegate* delegate,
                                                           const std::string& buttonTitle) {
    ButtonParts parts;
    // Fills only the strip and field; the button stays unset until it is made below.
    static_cast<Parts&>(parts) = insert(parent, frame, color, placeholder, delegate);
    const double width = frame.size.width;
    const UIFont font = UIFont::systemFontOfSize(14);
    const double buttonWidth =
        QVUtils::computeTextSize(buttonTitle, font, CGSizeMake(width, kFieldHeight)).width + kSearchButtonPadding;
    // Three margins: before the field, between field and button, and after the button. With a
    // width of 320 and a button of 60 the field gets 242, and the button runs from 254 to 314.
    const double fieldWidth = width - 3 * kSearchFieldX - buttonWidth;
    parts.field->setFrame(CGRectMake(kSearchFieldX, kSearchButtonFieldTop, fieldWidth, kFieldHeight));
    parts.field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    parts.button = QVUtils::insertTextBtn(
        CGRectMake(2 * kSearchFieldX + fieldWidth, kSearchButtonFieldTop, buttonWidth, kFieldHeight), buttonTitle,
        parts.strip.get());
    parts.button->setUniqueTextColor(UIColor::whiteColor());
    parts.button->titleLabel()->setFont(font);
    parts.button->setBackgroundColor(QVColors::kLightGrey);
    parts.button->layer().cornerRadius = 3;
    parts.button->setClipsToBounds(true);
    return parts;
}

void QVSearchStrip::showSearching(QVBaseViewController& screen, const ButtonParts& parts, const std::string& text,
                                  bool searching) {
    parts.field->setEnabled(!searching);
    // One closure serves both directions, since `searching` is captured by value: it hides the
    // field and button on the way in and shows them on the way out.
    const auto strip = [button = parts.button, field = parts.field, searching] {
        button->setHidden(searching);
        field->setHidden(searching);
    };
    if (searching) {
        screen.showProgressView(text, parts.button->titleLabel()->font(), parts.strip.get(), strip);
    } else {
        screen.hideProgressView(strip);
    }
}

void QVSearchStrip::cutToLimit(UITextField& field, std::size_t limit) {
    if (!field.markedTextRange() && UTF16::length(field.text()) > limit) {
        field.setText(UTF16::prefix(field.text(), limit));
    }
}

// Judges the text as it would stand after the edit, in UTF-16 units. With a limit of 10 and a full
// field, typing one more is refused, but replacing three units with two passes. Deletions pass
// even when the text is already too long.
bool QVSearchStrip::acceptsEdit(const UITextField& field, NSRange range, const std::string& replacement,
                                std::size_t limit) {
    // An input method's composition may run past the limit; it is cut once it ends.
    if (field.markedTextRange() || replacement.empty() || replacement.find('\n') != std::string::npos) {
        return true;
    }
    return UTF16::length(UTF16::replace(field.text(), range, replacement)) <= limit;
}

}  // namespace quelto
