#pragma once
// The reusable picture choice with the 16:9 crop: the album-or-camera sheet, the access
// question, the system picker with a crop frame as wide as the screen and 9/16 as high, the
// cropped picture written upright as a JPEG into the camera cache (off the main thread, under
// the screen's waiting indicator), and one picture media file per pick handed to the handle.
// Cancelling the crop goes back to the album or camera; cancelling there closes the picker.
//
// Also the steps every editor shares for pictures: the two kinds of picked items (an album
// picture, or a local file's path) made into media files, and the post's media rebuilt as its
// voice clip, its pictures, then the new ones.
//
// The caller keeps the object while a choice runs; it holds its screen weakly, and work that
// ends after the screen or the object has gone does nothing. Main thread only, but for the
// JPEG write.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quelto {

class ALAsset;
class QVMediaFile;
class QVPublishAtom;
class QVViewController;
class UIImage;
class UIImagePickerController;
struct UIImagePickerInfo;

class QVChooseImage : public std::enable_shared_from_this<QVChooseImage> {
public:
    using ImageHandle = std::function<void(const std::vector<std::shared_ptr<QVMediaFile>>& files)>;
    // What a picker hands over: an album picture, or the path of a local picture file.
    using PickedItem = std::variant<std::shared_ptr<ALAsset>, std::string>;

    // Height by width of the crop frame.
    static constexpr double kCropAspect = 9.0 / 16.0;

    QVChooseImage() = default;

    // Keeps the screen (weakly) and the handle, then shows the sheet over the screen. The
    // handle runs once per finished pick with one picture; cancelling runs nothing.
    void chooseImageWidthCrop(QVViewController& screen, ImageHandle handle);

    // The post's media files become its voice clip (if any), its pictures, then `files`.
    static void generateMediaFiles(const std::vector<std::shared_ptr<QVMediaFile>>& files, QVPublishAtom& atom);
    // One picture per item, at full size or at the size the upload reduces it to.
    static std::vector<std::shared_ptr<QVMediaFile>> mediaFilesFromItems(const std::vector<PickedItem>& items,
                                                                        bool fullSize);

    void showChooseActionSheet();
    void addImageFromAlbum();
    void visitImageFromAlbum();
    void addImageFromCamera();
    void visitImageFromCamera();
    void cropImage(const UIImagePickerInfo& info);
    void imageCancelAction();
    void generateImageToLocal(const std::shared_ptr<UIImage>& image);
    void generatMediaFiles(const std::vector<PickedItem>& items);

    UIImagePickerController* imagePickerController() const { return imagePickerController_.get(); }

private:
    void visitImage(bool camera);
    // Runs `step` on this object while it lives.
    std::function<void()> whileAlive(std::function<void(QVChooseImage&)> step);

    std::weak_ptr<QVViewController> showInViewController_;
    ImageHandle imageHandle_;
    std::shared_ptr<UIImagePickerController> imagePickerController_;
};

}  // namespace quelto
