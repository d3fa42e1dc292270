#pragma once
// The multi-photo picture choice of the blog and vote editors: the album-or-camera sheet, the
// access question, then either the multi-photo picker (a further photo may be ticked while the
// ticks stay below the room the editor has left) or the camera, whose photo is written into
// the album first (off the main thread, under the editor's waiting indicator) and then used as
// that album picture. No crop. The picked album pictures go to the insert handle in their
// order; cancelling changes nothing.
//
// The editor owns the chooser; the chooser holds the editor weakly, and an answer that comes
// after either has gone does nothing. Main thread only, but for the album write.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "editors/QVChooseImage.h"
#include "ui/AssetsPickerControllerDelegate.h"

namespace quelto {

class ALAsset;
class AssetsPickerController;
class QVViewController;
class UIImage;
class UIImagePickerController;
struct UIImagePickerInfo;

class QVMultiImageChooser : public AssetsPickerControllerDelegate,
                            public std::enable_shared_from_this<QVMultiImageChooser> {
public:
    using RoomHandle = std::function<std::size_t()>;
    using InsertHandle = std::function<void(const std::vector<QVChooseImage::PickedItem>& items)>;

    // `room`: how many more pictures the editor takes now.
    QVMultiImageChooser(QVViewController& editor, RoomHandle room, InsertHandle insert);

    // Ends editing on the editor and shows the sheet over it.
    void showChooseActionSheet();
    void addImageFromAlbum();
    void visitImageFromAlbum();
    void addImageFromCamera();
    void visitImageFromCamera();
    void cameraFinished(const UIImagePickerInfo& info);

    AssetsPickerController* imagePicker() const { return imagePicker_.get(); }
    UIImagePickerController* cameraPicker() const { return cameraPicker_.get(); }

    bool assetsPickerControllerShouldSelectAsset(AssetsPickerController* picker, const ALAsset& asset) override;
    void assetsPickerControllerDidFinishPickingAssets(AssetsPickerController* picker,
                                                      const std::vector<std::shared_ptr<ALAsset>>& assets) override;

private:
    void writeIntoAlbum(const std::shared_ptr<UIImage>& photo);
    // Hides the indicator and, with an album picture, inserts it.
    void albumPhotoWritten(std::shared_ptr<ALAsset> asset);

    std::weak_ptr<QVViewController> editor_;
    RoomHandle room_;
    InsertHandle insert_;
    std::shared_ptr<AssetsPickerController> imagePicker_;
    std::shared_ptr<UIImagePickerController> cameraPicker_;
};

}  // namespace quelto
