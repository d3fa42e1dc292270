#include "ui/UIImage.h"

#include "foundation/Bundle.h"
#include "ui/ImageCodec.h"

namespace quelto {

UIImage::UIImage(Bitmap bitmap, double scale, UIImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1.0), orientation_(orientation) {}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    const std::filesystem::path folder = Bundle::resourcePath() / "images";
    const bool hasExtension = std::filesystem::path(name).has_extension();
    const std::pair<std::string, double> candidates[] = {
        {hasExtension ? name : name + ".png", 1.0},
        {name + "@2x.png", 2.0},
    };
    std::shared_ptr<UIImage> image;
    for (const auto& [file, scale] : candidates) {
        if (std::optional<Bitmap> bitmap = ImageCodec::decodeFile(folder / file); bitmap && !bitmap->empty()) {
            image = std::make_shared<UIImage>(std::move(*bitmap), scale);
            break;
        }
    }
    if (!image) {
        image = std::make_shared<UIImage>(Bitmap());
    }
    image->name_ = name;
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::filesystem::path& path) {
    std::optional<Bitmap> bitmap = ImageCodec::decodeFile(path);
    if (!bitmap || bitmap->empty()) {
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(*bitmap));
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<std::uint8_t>& data, double scale) {
    std::optional<Bitmap> bitmap = ImageCodec::decode(data);
    if (!bitmap || bitmap->empty()) {
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(*bitmap), scale);
}

CGSize UIImage::size() const {
    return CGSize{bitmap_.width() / scale_, bitmap_.height() / scale_};
}

}  // namespace quelto
