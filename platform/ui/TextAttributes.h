#pragma once
// How a run of text is drawn: the attributes of styled text (the platform's attribute
// dictionary) as one value with optional fields. An absent field takes the drawing view's own
// setting.

#include <memory>
#include <optional>
#include <string>

#include "ui/CGGeometry.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

class NSTextAttachment;

enum class NSTextAlignment { Left, Center, Right, Justified, Natural };

enum class NSLineBreakMode {
    ByWordWrapping,
    ByCharWrapping,
    ByClipping,
    ByTruncatingHead,
    ByTruncatingTail,
    ByTruncatingMiddle,
};

enum NSUnderlineStyle : int { NSUnderlineStyleNone = 0, NSUnderlineStyleSingle = 1 };

struct NSShadow {
    UIColor shadowColor = UIColor::colorWithWhite(0, 1.0 / 3);
    CGSize shadowOffset;
    double shadowBlurRadius = 0;
    friend bool operator==(const NSShadow&, const NSShadow&) = default;
};

struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignment::Natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
    double lineSpacing = 0;  // added between the lines of the paragraph
    friend bool operator==(const NSParagraphStyle&, const NSParagraphStyle&) = default;
};

struct TextAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    std::optional<UIColor> backgroundColor;
    std::optional<int> underlineStyle;
    std::optional<NSShadow> shadow;
    std::optional<NSParagraphStyle> paragraphStyle;
    std::optional<std::string> link;
    // Set on the attachment character only (NSAttributedString::attributedStringWithAttachment).
    std::shared_ptr<NSTextAttachment> attachment;

    // The fields set in `other` replace those here.
    void merge(const TextAttributes& other);

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

}  // namespace quelto
