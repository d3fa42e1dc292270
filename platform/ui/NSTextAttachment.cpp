/*
 * Settles how much room a picture takes in text.
 */
#include "ui/NSTextAttachment.h"

#include "ui/UIImage.h"

namespace quelto {

CGRect NSTextAttachment::effectiveBounds() const {
    // One positive side is enough: 20 by 0 stays as set.
    if (bounds.size.width > 0 || bounds.size.height > 0 || !image) {
        return bounds;
    }
    return CGRect{{}, image->size()};
}

}  // namespace quelto
