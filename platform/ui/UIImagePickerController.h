#pragma once
// The system's picture picker: a navigation stack whose source (the album or the camera) the
// caller chooses. Its first page lists the album's pictures, or shoots one with the camera;
// with a crop mode a chosen picture goes on to the crop editor, which gives back the part
// inside its square or circle. The caller hears the finalisation (with the original and the
// edited picture) or the cancellation and dismisses the picker itself. The custom crop mode
// cuts a frame as wide as the screen whose height the caller gives (a 16:9 frame).

#include <functional>
#include <memory>

#include "ui/UINavigationController.h"

namespace quelto {

class UIImage;

enum class UIImagePickerControllerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
enum class UIImagePickerControllerQualityType { High, Medium, Low };
enum class PhotoCropMode { None, Square, Circular, Custom };

// The picker's info dictionary.
struct UIImagePickerInfo {
    std::shared_ptr<UIImage> originalImage;
    // The crop editor's result; the original when no crop mode is set.
    std::shared_ptr<UIImage> editedImage;
};

class UIImagePickerController : public UINavigationController {
public:
    using Finalization = std::function<void(const UIImagePickerInfo& info)>;
    using Cancellation = std::function<void()>;

    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType type) { sourceType_ = type; }
    UIImagePickerControllerQualityType videoQuality() const { return videoQuality_; }
    void setVideoQuality(UIImagePickerControllerQualityType quality) { videoQuality_ = quality; }
    PhotoCropMode cropMode() const { return cropMode_; }
    void setCropMode(PhotoCropMode mode) { cropMode_ = mode; }
    // The custom crop frame in points: its width is the screen's, its height gives the shape.
    CGSize cropSize() const { return cropSize_; }
    void setCropSize(CGSize size) { cropSize_ = size; }
    void setFinalizationBlock(Finalization block) { finalization_ = std::move(block); }
    void setCancellationBlock(Cancellation block) { cancellation_ = std::move(block); }

    void viewDidLoad() override;

    // From the pages: a picture was taken or chosen, the editor gave its part, or the user
    // cancelled a page.
    void pictureChosen(std::shared_ptr<UIImage> picture);
    void finish(std::shared_ptr<UIImage> original, std::shared_ptr<UIImage> edited);
    void cancel();

private:
    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
    UIImagePickerControllerQualityType videoQuality_ = UIImagePickerControllerQualityType::Medium;
    PhotoCropMode cropMode_ = PhotoCropMode::None;
    CGSize cropSize_{0, 0};
    Finalization finalization_;
    Cancellation cancellation_;
};

}  // namespace quelto
