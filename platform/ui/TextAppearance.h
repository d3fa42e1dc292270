/*
 * Keeps three text settings as plain values with a getter and setter each; the setters only store
 * and notify nobody, so the owner has to start any redraw or new layout itself.
 */
#pragma once
// The font, colour and alignment that labels, text fields and text views share.

#include "ui/TextAttributes.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"

namespace quelto {

class TextAppearance {
public:
    // Only the font size has to be given; explicit keeps a bare number from converting silently
    // into an appearance.
    explicit TextAppearance(double defaultFontSize) : font_(UIFont::systemFontOfSize(defaultFontSize)) {}

    // Refers to the member itself, so a later setFont shows through it; copy the font to keep the
    // old one.
    const UIFont& font() const { return font_; }
    void setFont(const UIFont& font) { font_ = font; }
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& color) { textColor_ = color; }
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment) { textAlignment_ = alignment; }

private:
    UIFont font_;
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
};

}  // namespace quelto
