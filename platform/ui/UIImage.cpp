#include "ui/UIImage.h"

#include "ui/ImageCodec.h"

namespace quelto {

UIImage::UIImage(Bitmap bitmap, double scale) : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1.0) {}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::filesystem::path& path) {
    std::optional<Bitmap> bitmap = ImageCodec::decodeFile(path);
    if (!bitmap || bitmap->empty()) {
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(*bitmap));
}

CGSize UIImage::size() const {
    return CGSize{bitmap_.width() / scale_, bitmap_.height() / scale_};
}

}  // namespace quelto
