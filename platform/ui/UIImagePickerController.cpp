/*
 * Routes a chosen picture either straight to the caller's finalisation block or through the crop
 * editor first.
 */
#include "ui/UIImagePickerController.h"

#include "ui/ImagePickerSourceViewController.h"
#include "ui/PhotoCropViewController.h"

namespace quelto {

void UIImagePickerController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    // Pages set before the view loads are kept; the source page is only added to an empty stack.
    if (viewControllers().empty()) {
        pushViewController(std::make_shared<ImagePickerSourceViewController>(), false);
    }
}

void UIImagePickerController::pictureChosen(std::shared_ptr<UIImage> picture) {
    // Without a picture nothing is reported and the current page stays.
    if (!picture) {
        return;
    }
    if (cropMode_ == PhotoCropMode::None) {
        finish(picture, picture);
        return;
    }
    pushViewController(std::make_shared<PhotoCropViewController>(std::move(picture)), true);
}

void UIImagePickerController::finish(std::shared_ptr<UIImage> original,
                                     std::shared_ptr<UIImage> edited) {
    // The block is optional; the picker does not dismiss itself here.
    if (finalization_) {
        finalization_(UIImagePickerInfo{std::move(original), std::move(edited)});
    }
}

void UIImagePickerController::cancel() {
    if (cancellation_) {
        cancellation_();
    }
}

}  // namespace quelto
