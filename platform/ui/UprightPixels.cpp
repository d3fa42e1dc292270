/*
 * Borrows the bitmap of an upright picture and makes a turned copy of another; turned_ has to be
 * initialised before pixels_, which may refer to it.
 */
#include "ui/UprightPixels.h"

#include "ui/UIImage.h"

namespace quelto {

UprightPixels::UprightPixels(const UIImage& image)
    : turned_(image.imageOrientation() == UIImageOrientation::Up ? Bitmap() : image.uprightBitmap()),
      pixels_(image.imageOrientation() == UIImageOrientation::Up ? image.bitmap() : turned_) {}

}  // namespace quelto
