#pragma once
// A picture: decoded pixels with the scale they were made for, its orientation, and the
// resource name it was loaded by, if any. Sizes are in points (pixels divided by the scale)
// and upright: a picture stored turned a quarter (orientation left or right) swaps its sides.
//
// Pictures made from data or files take the orientation their JPEG's Exif data records; code
// that draws pixels draws them upright (`uprightBitmap()`, `UprightPixels`).
//
// Named pictures are decoded once and kept: every call for a name gives the same shared image,
// which nobody may change. A named picture that is missing from the resources still gives an
// image: an empty placeholder that keeps its name, so screens build and tests can see which
// picture was asked for.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/CGGeometry.h"

namespace quelto {

enum class UIImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };
enum class UIImageResizingMode { Tile, Stretch };

class UIImage {
public:
    explicit UIImage(Bitmap bitmap, double scale = 1.0, UIImageOrientation orientation = UIImageOrientation::Up);

    // The picture `name` from the resources' images folder: "name.png" (or the name as given
    // when it has an extension), else "name@2x.png" ("name@2x.jpg" for "name.jpg") at scale 2.
    // A placeholder when missing.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // None when the file is missing or is not a picture.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::filesystem::path& path);
    static std::shared_ptr<UIImage> imageWithData(const std::vector<std::uint8_t>& data, double scale = 1.0);

    // Exif numbers the orientations 1 to 8; anything else is upright.
    static UIImageOrientation orientationFromExif(int value);
    // Turned a quarter either way: the upright picture's sides are the stored ones swapped.
    static bool isQuarterTurn(UIImageOrientation orientation);
    // Where the upright picture's pixel (x, y) comes from in the stored `width` by `height` pixels.
    static std::pair<int, int> storedPixel(UIImageOrientation orientation, int x, int y, int width, int height);

    CGSize size() const;
    double scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    // The pixels as stored, before the orientation is applied.
    const Bitmap& bitmap() const { return bitmap_; }
    // The pixels turned and mirrored as the orientation says, so they stand upright.
    Bitmap uprightBitmap() const;

    // A copy that, drawn larger than its size, keeps the caps (in points) as they are and
    // tiles or stretches what lies between them. Negative caps count as none; caps wider or
    // higher than the picture are cut down to it.
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets capInsets,
                                                         UIImageResizingMode mode = UIImageResizingMode::Tile) const;
    // The older form: left and top caps, and a stretched middle of one point after each cap
    // (a zero cap stretches the whole side).
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    UIEdgeInsets capInsets() const { return capInsets_; }
    UIImageResizingMode resizingMode() const { return resizingMode_; }
    int leftCapWidth() const { return static_cast<int>(capInsets_.left); }
    int topCapHeight() const { return static_cast<int>(capInsets_.top); }

    // The name the picture was asked for by, or the one a helper passed on; empty otherwise.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    bool isPlaceholder() const { return bitmap_.empty(); }

private:
    Bitmap bitmap_;
    double scale_;
    UIImageOrientation orientation_;
    std::string name_;
    UIEdgeInsets capInsets_;
    UIImageResizingMode resizingMode_ = UIImageResizingMode::Stretch;
};

}  // namespace quelto
