#include "BaseUI-Kit/QVMutedTitle.h"

#include <memory>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/NSTextAttachment.h"
#include "ui/TextAttributes.h"
#include "ui/UIImage.h"

namespace quelto {

NSAttributedString QVMutedTitle::text(const std::string& title, bool muted) {
    TextAttributes attributes;
    attributes.font = UIFont::boldSystemFontOfSize(18);
    attributes.foregroundColor = UIColor::whiteColor();
    NSAttributedString shown(title, attributes);
    if (muted) {
        auto mark = std::make_shared<NSTextAttachment>();
        mark->image = QVUtils::resizeImage(UIImage::imageNamed("not-disturb_white"), CGSizeMake(12, 13));
        mark->bounds = CGRectMake(0, 0, 12, 13);
        // A screen reader says what the mark shows: on a settings page it is the only sign that
        // the server took the mute.
        mark->accessibilityLabel = NSLocalizedString("ACCESSIBILITY_MUTED");
        shown.appendAttributedString(NSAttributedString(" ", attributes));
        shown.appendAttributedString(NSAttributedString::attributedStringWithAttachment(mark));
    }
    return shown;
}

}  // namespace quelto
