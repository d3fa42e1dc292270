#include "people/QVSearchStrip.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "core/QVUtils.h"
#include "foundation/UTF16.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kSearchFieldX = 6;
constexpr double kSearchIconSide = 18;

}  // namespace

QVSearchStrip::Parts QVSearchStrip::insert(UIView* parent, CGRect frame, const UIColor& color,
                                           const std::string& placeholder, UITextFieldDelegate* delegate) {
    Parts parts;
    parts.strip = QVUtils::insertView(frame, parent);
    parts.strip->setBackgroundColor(color);
    const CGRect fieldFrame = CGRectMake(kSearchFieldX, (frame.size.height - kFieldHeight) / 2,
                                         frame.size.width - 2 * kSearchFieldX, kFieldHeight);
    parts.field = std::make_shared<UITextField>(fieldFrame);
    parts.field->setBackgroundColor(UIColor::whiteColor());
    parts.field->setFont(UIFont::systemFontOfSize(15));
    parts.field->setPlaceholder(placeholder);
    parts.field->setClearButtonMode(UITextFieldViewMode::Always);
    parts.field->setReturnKeyType(UIReturnKeyType::Done);
    parts.field->setDelegate(delegate);
    auto square = std::make_shared<UIView>(CGRectMake(0, 0, kFieldHeight, kFieldHeight));
    const double inset = (kFieldHeight - kSearchIconSide) / 2;
    auto icon = std::make_shared<UIImageView>(CGRectMake(inset, inset, kSearchIconSide, kSearchIconSide));
    icon->setImage(UIImage::imageNamed("search_icon"));
    square->addSubview(std::move(icon));
    parts.field->setLeftView(std::move(square));
    parts.strip->addSubview(parts.field);
    return parts;
}

void QVSearchStrip::cutToLimit(UITextField& field, std::size_t limit) {
    if (!field.markedTextRange() && UTF16::length(field.text()) > limit) {
        field.setText(UTF16::prefix(field.text(), limit));
    }
}

bool QVSearchStrip::acceptsEdit(const UITextField& field, NSRange range, const std::string& replacement,
                                std::size_t limit) {
    // An input method's composition may run past the limit; it is cut once it ends.
    if (field.markedTextRange() || replacement.empty() || replacement.find('\n') != std::string::npos) {
        return true;
    }
    return UTF16::length(UTF16::replace(field.text(), range, replacement)) <= limit;
}

}  // namespace quelto
