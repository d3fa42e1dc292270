/*
 * Turns one picture choice into a chain of callbacks. The sheet's answer leads to visitImage, the
 * picker's finalization block to cropImage, and from there generateImageToLocal and
 * generatMediaFiles end in the stored handle. The stages share the screen, the handle and the
 * current picker as members, so a new choice on the same object replaces what the last one left
 * there. The sheet, picker and queue callbacks hold weak references. The two static functions
 * touch none of this state.
 */
#include "editors/QVChooseImage.h"

#include <optional>

#include "BaseUI-Kit/QVViewController.h"
#include "core/ALAssetsHelper.h"
#include "core/QVFileCache.h"
#include "editors/PictureSourceSheet.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"

namespace quelto {

void QVChooseImage::chooseImageWidthCrop(QVViewController& screen, ImageHandle handle) {
    // The screen must already be owned by a shared_ptr, because the weak reference is taken from
    // that ownership.
    showInViewController_ = std::static_pointer_cast<QVViewController>(screen.shared_from_this());
    imageHandle_ = std::move(handle);
    showChooseActionSheet();
}

// The weak pointer is locked only when the callback fires, and the locked pointer then keeps the
// object alive until the step returns. On an object that no shared_ptr owns, the weak pointer is
// empty and the step is skipped.
std::function<void()> QVChooseImage::whileAlive(std::function<void(QVChooseImage&)> step) {
    return [weak = weak_from_this(), step = std::move(step)] {
        if (const auto self = weak.lock()) {
            step(*self);
        }
    };
}

void QVChooseImage::showChooseActionSheet() {
    const auto screen = showInViewController_.lock();
    if (!screen) {
        return;
    }
    screen->view()->endEditing(true);
    auto album = whileAlive([](QVChooseImage& self) { self.visitImageFromAlbum(); });
    auto camera = whileAlive([](QVChooseImage& self) { self.visitImageFromCamera(); });
    PictureSourceSheet::show(screen->view(), [album, camera](PictureSourceSheet::Source source) {
        source == PictureSourceSheet::Source::Album ? album() : camera();
    });
}

void QVChooseImage::addImageFromAlbum() {
    PictureSourceSheet::askAccess(PictureSourceSheet::Source::Album, [this] { visitImageFromAlbum(); });
}

void QVChooseImage::addImageFromCamera() {
    PictureSourceSheet::askAccess(PictureSourceSheet::Source::Camera, [this] { visitImageFromCamera(); });
}

void QVChooseImage::visitImageFromAlbum() { visitImage(false); }

void QVChooseImage::visitImageFromCamera() { visitImage(true); }

void QVChooseImage::visitImage(bool camera) {
    const auto screen = showInViewController_.lock();
    if (!screen) {
        return;
    }
    // Kept as a member because cropImage and imageCancelAction act on the same picker later.
    imagePickerController_ = ALAssetsHelper::defaultImagePickerController();
    if (camera) {
        imagePickerController_->setSourceType(UIImagePickerControllerSourceType::Camera);
        imagePickerController_->setVideoQuality(UIImagePickerControllerQualityType::Low);
    } else {
        imagePickerController_->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    }
    const double width = screen->view()->frame().size.width;
    imagePickerController_->setCropMode(PhotoCropMode::Custom);
    // The height follows from the width: a view 320 wide gives a frame of 320 by 320 * 9 / 16 =
    // 180.
    imagePickerController_->setCropSize(CGSizeMake(width, width * kCropAspect));
    // This object owns the picker, so a strong reference in its block would form a cycle. The lock
    // is written out here because whileAlive takes steps without an argument and this one must
    // pass the picked info on.
    imagePickerController_->setFinalizationBlock([weak = weak_from_this()](const UIImagePickerInfo& info) {
        if (const auto self = weak.lock()) {
            self->cropImage(info);
        }
    });
    imagePickerController_->setCancellationBlock(whileAlive([](QVChooseImage& self) { self.imageCancelAction(); }));
    screen->presentViewController(imagePickerController_, true);
}

// The picker closes whether or not there is a picture. Without an edited image the chain ends here
// and the handle is not called.
void QVChooseImage::cropImage(const UIImagePickerInfo& info) {
    if (imagePickerController_) {
        imagePickerController_->dismissViewControllerAnimated(true);
    }
    if (info.editedImage) {
        generateImageToLocal(std::make_shared<UIImage>(info.editedImage->uprightBitmap()));
    }
}

void QVChooseImage::imageCancelAction() {
    // There is no picker until visitImage has run, and this method can be called from outside
    // before that.
    if (!imagePickerController_) {
        return;
    }
    // From the crop editor back to the album or camera; from there out of the picker.
    if (imagePickerController_->viewControllers().size() < 2) {
        imagePickerController_->dismissViewControllerAnimated(true);
    } else {
        imagePickerController_->popViewControllerAnimated(true);
    }
}

void QVChooseImage::generateImageToLocal(const std::shared_ptr<UIImage>& image) {
    const auto screen = showInViewController_.lock();
    if (!screen) {
        return;
    }
    screen->showWaittingView();
    // The screen is captured as its own weak copy, so the indicator can be hidden even when this
    // object has gone. The captured image pointer keeps the picture alive until it is written.
    DispatchQueue::global().async([weak = weak_from_this(), weakScreen = showInViewController_, image] {
        std::optional<std::string> path = QVFileCache::sharedInstance().cacheImageFromCamera(image);
        DispatchQueue::main().async([weak, weakScreen, path = std::move(path)] {
            // Hidden before any other check, so a failed write or a lost chooser does not leave
            // the indicator standing.
            if (const auto screen = weakScreen.lock()) {
                screen->hideWaittingView();
            }
            const auto self = weak.lock();
            // The screen is checked again because the lock above ended with its block. The file is
            // already written by now; only handing it on is dropped.
            if (!self || !weakScreen.lock()) {
                return;
            }
            if (!path) {
                debugLog("the cropped picture was not written; nothing added");
                return;
            }
            self->generatMediaFiles({*path});
        });
    });
}

// The handle is called even when no item became a file, so it has to accept an empty list.
void QVChooseImage::generatMediaFiles(const std::vector<PickedItem>& items) {
    const std::vector<std::shared_ptr<QVMediaFile>> files = mediaFilesFromItems(items, false);
    if (imageHandle_) {
        imageHandle_(files);
    }
}

// Keeps the order of the items but skips null assets and empty paths, so the result can be shorter
// than the input. Three items with an empty path in the middle give two files, and the second file
// then belongs to the third item.
std::vector<std::shared_ptr<QVMediaFile>> QVChooseImage::mediaFilesFromItems(const std::vector<PickedItem>& items,
                                                                            bool fullSize) {
    std::vector<std::shared_ptr<QVMediaFile>> files;
    for (const PickedItem& item : items) {
        if (const auto* asset = std::get_if<std::shared_ptr<ALAsset>>(&item); asset && *asset) {
            files.push_back(fullSize ? QVMediaFile::generateImageMediaFromAssetFileWithOutHandle(*asset)
                                     : QVMediaFile::generateImageMediaFromAssetFile(*asset));
        } else if (const auto* path = std::get_if<std::string>(&item); path && !path->empty()) {
            files.push_back(fullSize ? QVMediaFile::generateImageMediaFromLocalFileWithOutHandle(*path)
                                     : QVMediaFile::generateImageMediaFromLocalFile(*path));
        }
    }
    return files;
}

// The new list is built aside and assigned last, so the atom still has its old media while the two
// getters run. A clip, two pictures and the new files {a, null, b} become clip, picture, picture,
// a, b. Old media that neither getter returns is dropped.
void QVChooseImage::generateMediaFiles(const std::vector<std::shared_ptr<QVMediaFile>>& files, QVPublishAtom& atom) {
    std::vector<std::shared_ptr<QVMediaFile>> rebuilt;
    if (auto clip = atom.getSingleAudioAtom()) {
        rebuilt.push_back(std::move(clip));
    }
    for (auto& picture : atom.getMultiImagesAtom()) {
        rebuilt.push_back(std::move(picture));
    }
    for (const auto& file : files) {
        if (file) {
            rebuilt.push_back(file);
        }
    }
    atom.media_files = std::move(rebuilt);
}

}  // namespace quelto
