/*
 * Collects album pictures for an editor by two routes that meet in the insert handle. The album
 * route makes this object the picker's delegate, which is asked about each tick and told the final
 * selection. The camera route runs through cameraFinished, writeIntoAlbum and albumPhotoWritten,
 * crossing to a background queue and back to the main one. The room handle is asked at each tick
 * in the album picker and nowhere else.
 */
#include "editors/QVMultiImageChooser.h"

#include "BaseUI-Kit/QVViewController.h"
#include "core/ALAssetsHelper.h"
#include "editors/PictureSourceSheet.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "services/ALAsset.h"
#include "services/ALAssetsLibrary.h"
#include "ui/AssetsPickerController.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"

namespace quelto {

// The editor must already be owned by a shared_ptr, so a chooser cannot be made inside the
// editor's own constructor.
QVMultiImageChooser::QVMultiImageChooser(QVViewController& editor, RoomHandle room, InsertHandle insert)
    : editor_(std::static_pointer_cast<QVViewController>(editor.shared_from_this())),
      room_(std::move(room)),
      insert_(std::move(insert)) {}

void QVMultiImageChooser::showChooseActionSheet() {
    const auto editor = editor_.lock();
    if (!editor) {
        return;
    }
    editor->view()->endEditing(true);
    PictureSourceSheet::show(editor->view(), [weak = weak_from_this()](PictureSourceSheet::Source source) {
        if (const auto self = weak.lock()) {
            source == PictureSourceSheet::Source::Album ? self->visitImageFromAlbum() : self->visitImageFromCamera();
        }
    });
}

void QVMultiImageChooser::addImageFromAlbum() {
    PictureSourceSheet::askAccess(PictureSourceSheet::Source::Album, [this] { visitImageFromAlbum(); });
}

void QVMultiImageChooser::addImageFromCamera() {
    PictureSourceSheet::askAccess(PictureSourceSheet::Source::Camera, [this] { visitImageFromCamera(); });
}

void QVMultiImageChooser::visitImageFromAlbum() {
    const auto editor = editor_.lock();
    if (!editor) {
        return;
    }
    imagePicker_ = ALAssetsHelper::defaultAssetsPickerController();
    // The chooser owns the picker, so the picker gets its delegate weakly to avoid a cycle. The
    // chooser itself must be owned by a shared_ptr, or shared_from_this throws.
    imagePicker_->setDelegate(std::weak_ptr<AssetsPickerControllerDelegate>(shared_from_this()));
    editor->presentViewController(imagePicker_, true);
}

// The room is asked afresh for each tick and compared with the photos already ticked. With room
// for 3, a tick is allowed at 0, 1 or 2 selected and refused at 3; with room for 0 the first is
// refused.
bool QVMultiImageChooser::assetsPickerControllerShouldSelectAsset(AssetsPickerController* picker, const ALAsset&) {
    return picker->selectedAssets().size() < room_();
}

void QVMultiImageChooser::assetsPickerControllerDidFinishPickingAssets(
    AssetsPickerController* picker, const std::vector<std::shared_ptr<ALAsset>>& assets) {
    const std::vector<QVChooseImage::PickedItem> items(assets.begin(), assets.end());
    // Finishing with nothing ticked only closes the picker, so the insert handle never sees an
    // empty list from here.
    if (!items.empty()) {
        insert_(items);
    }
    picker->dismissViewControllerAnimated(true);
}

void QVMultiImageChooser::visitImageFromCamera() {
    const auto editor = editor_.lock();
    if (!editor) {
        return;
    }
    cameraPicker_ = ALAssetsHelper::defaultImagePickerController();
    cameraPicker_->setSourceType(UIImagePickerControllerSourceType::Camera);
    cameraPicker_->setVideoQuality(UIImagePickerControllerQualityType::Low);
    cameraPicker_->setFinalizationBlock([weak = weak_from_this()](const UIImagePickerInfo& info) {
        if (const auto self = weak.lock()) {
            self->cameraFinished(info);
        }
    });
    cameraPicker_->setCancellationBlock([weak = weak_from_this()] {
        if (const auto self = weak.lock(); self && self->cameraPicker_) {
            self->cameraPicker_->dismissViewControllerAnimated(true);
        }
    });
    editor->presentViewController(cameraPicker_, true);
}

void QVMultiImageChooser::cameraFinished(const UIImagePickerInfo& info) {
    if (!info.originalImage) {
        return;
    }
    cameraPicker_->dismissViewControllerAnimated(true);
    // Without an editor the photo is not written into the album either. The indicator shown here
    // is hidden only in albumPhotoWritten, so each outcome of the write has to end there.
    if (const auto editor = editor_.lock()) {
        editor->showWaittingView();
        writeIntoAlbum(info.originalImage);
    }
}

// The photo goes into the album, then is fetched back by the address the write gave.
void QVMultiImageChooser::writeIntoAlbum(const std::shared_ptr<UIImage>& photo) {
    // The one way out of the background work: success passes the asset, and a failed write or a
    // failed lookup passes null. It moves to the main queue before touching the chooser, because
    // the library's callbacks may come on another thread.
    const auto written = [weak = weak_from_this()](std::shared_ptr<ALAsset> asset) {
        DispatchQueue::main().async([weak, asset = std::move(asset)] {
            if (const auto self = weak.lock()) {
                self->albumPhotoWritten(asset);
            }
        });
    };
    DispatchQueue::global().async([photo, written] {
        ALAssetsLibrary& library = ALAssetsHelper::defaultAssetsLibrary();
        // The callback keeps the library by reference for the lookup that follows, so that object
        // has to outlive the write.
        library.writeImageToSavedPhotosAlbum(
            photo, [&library, written](std::optional<std::string> assetURL, const std::string& error) {
                if (!assetURL) {
                    debugLog("the camera photo was not written into the album: ", error);
                    written(nullptr);
                    return;
                }
                // Two steps are needed because the write yields only an address, while the insert
                // handle takes an asset.
                library.assetForURL(*assetURL, written, [written](const std::string&) { written(nullptr); });
            });
    });
}

void QVMultiImageChooser::albumPhotoWritten(std::shared_ptr<ALAsset> asset) {
    const auto editor = editor_.lock();
    if (!editor) {
        return;
    }
    // Comes before the check of the asset, so that a failure also clears the indicator and then
    // inserts nothing.
    editor->hideWaittingView();
    if (asset) {
        insert_({std::move(asset)});
    }
}

}  // namespace quelto
