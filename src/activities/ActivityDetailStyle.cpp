/*
 * Builds the small pieces the activity's pages draw with: styled labels, resized pictures, text
 * led by an icon, a row's arrow and the text of a time. It keeps no state of its own. Labels and
 * arrows are inserted into the parent passed in, while pictures and texts are handed back for the
 * caller to place.
 */
#include "activities/ActivityDetailStyle.h"

#include "BaseUI-Kit/QVImageView.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

std::shared_ptr<UILabel> ActivityDetailStyle::label(CGRect frame, const UIFont& font, const UIColor& colour,
                                                    UIView* parent) {
    auto made = QVUtils::insertLabel(frame, "", parent);
    made->setFont(font);
    made->setTextColor(colour);
    return made;
}

std::shared_ptr<UIImage> ActivityDetailStyle::picture(const char* name, CGSize size) {
    return QVUtils::resizeImage(UIImage::imageNamed(name), size);
}

NSAttributedString ActivityDetailStyle::iconText(const char* name, double lowered, const std::string& text,
                                                 const UIFont& font, const UIColor& colour, double side) {
    auto icon = std::make_shared<NSTextAttachment>();
    icon->image = picture(name, CGSizeMake(side, side));
    // Attachment bounds count y upwards from the baseline, so `lowered` is negated: 4 gives y = -4
    // and the icon drops 4 points.
    icon->bounds = CGRectMake(0, -lowered, side, side);
    NSAttributedString shown = NSAttributedString::attributedStringWithAttachment(icon);
    TextAttributes style;
    style.font = font;
    style.foregroundColor = colour;
    // The style covers the space and the text only, not the icon.
    shown.appendAttributedString(NSAttributedString(" " + text, style));
    return shown;
}

std::shared_ptr<QVImageView> ActivityDetailStyle::generateArrowImageView(CGRect frame, UIView* parent) {
    auto arrow = QVUtils::insertImgView(frame, UIImage::imageNamed("arrow_detail"), parent);
    arrow->setContentMode(UIViewContentMode::ScaleAspectFit);
    return arrow;
}

std::string ActivityDetailStyle::localTime(const std::optional<std::string>& wireTime) {
    const std::optional<Date> date = IOS8601::dateFromISO8601(wireTime);
    return date ? IOS8601::stringWithoutSecondFromDate(*date) : std::string();
}

}  // namespace quelto
