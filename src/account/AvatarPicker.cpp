/*
 * Takes the user from a source sheet through a permission question to the system picker, and hands
 * the cropped picture to the callback given at construction. Each step starts the next from a
 * callback that may come late, so the steps that touch this object go through whileHostLives,
 * which drops them once the host screen is gone. The crop settings stay fixed for the life of the
 * object, while a new choice of source sets up the picker controller again.
 */
#include "account/AvatarPicker.h"

#include <string>
#include <vector>

#include "core/ALAssetsHelper.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIActionSheet.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"
#include "ui/UIViewController.h"

namespace quelto {

namespace {

// These indexes follow the order of the titles passed to the sheet in showSourceSheet, so both
// places have to change together.
constexpr std::size_t kAlbumButton = 0;
constexpr std::size_t kCameraButton = 1;

}  // namespace

AvatarPicker::AvatarPicker(UIViewController& host, Picked picked, PhotoCropMode cropMode, CGSize cropSize)
    : host_(host), picked_(std::move(picked)), cropMode_(cropMode), cropSize_(cropSize) {}

// The raw `self` is valid only under the ownership rule below, so a picker must not outlive its
// host or be handed to another owner. The host must already be held by a shared_ptr when this
// runs, since shared_from_this throws otherwise.
std::function<void()> AvatarPicker::whileHostLives(std::function<void(AvatarPicker&)> action) {
    // The host owns this picker: while the host lives, so does the picker.
    return [host = std::weak_ptr<UIViewController>(std::static_pointer_cast<UIViewController>(host_.shared_from_this())),
            self = this, action = std::move(action)] {
        if (host.lock()) {
            action(*self);
        }
    };
}

void AvatarPicker::showSourceSheet() {
    auto sheet = std::make_shared<UIActionSheet>(
        std::nullopt, this, NSLocalizedString("GLOBAL_CANCEL"), std::nullopt,
        std::vector<std::string>{NSLocalizedString("GLOBAL_ALBUM"), NSLocalizedString("GLOBAL_CAMERA")});
    sheet->setAccessibilityLabel(NSLocalizedString("REGISTER_FILL_AVATAR"));
    sheet->showInView(host_.view());
}

void AvatarPicker::actionSheetDidDismissWithButtonIndex(UIActionSheet*, std::size_t buttonIndex) {
    // Any other index, such as that of the cancel button, ends the flow without a picker.
    if (buttonIndex == kAlbumButton || buttonIndex == kCameraButton) {
        chooseImage(buttonIndex == kCameraButton);
    }
}

void AvatarPicker::chooseImage(bool camera) {
    auto allowedAction = whileHostLives([camera](AvatarPicker& self) { self.visitImage(camera); });
    // The refusal branch uses nothing of this object, so it needs no guard and can show its alert
    // even after the host has gone.
    auto answer = [allowedAction, camera](bool allowed) {
        if (allowed) {
            allowedAction();
        } else {
            QVUtils::showAlert(NSLocalizedString(camera ? "Permission_Camera" : "Permission_Photo"), "");
        }
    };
    camera ? QVUtils::haveCameraPermissionWithoutDetermined(answer)
           : QVUtils::havePhotoPermissionWithoutDetermined(answer);
}

void AvatarPicker::visitImage(bool camera) {
    imagePickerController_ = ALAssetsHelper::defaultImagePickerController();
    if (camera) {
        imagePickerController_->setSourceType(UIImagePickerControllerSourceType::Camera);
        imagePickerController_->setVideoQuality(UIImagePickerControllerQualityType::Low);
    } else {
        imagePickerController_->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    }
    imagePickerController_->setCropMode(cropMode_);
    imagePickerController_->setCropSize(cropSize_);
    // whileHostLives gives a function without arguments, so the result travels in this shared box:
    // the finalization block fills it first, and only then runs the guarded step that reads it.
    auto info = std::make_shared<UIImagePickerInfo>();
    const auto finished = whileHostLives([info](AvatarPicker& self) { self.imageCropFinalAction(*info); });
    imagePickerController_->setFinalizationBlock([info, finished](const UIImagePickerInfo& picked) {
        *info = picked;
        finished();
    });
    imagePickerController_->setCancellationBlock(
        whileHostLives([](AvatarPicker& self) { self.imageCropCancelAction(); }));
    host_.presentViewController(imagePickerController_, true);
}

void AvatarPicker::imageCropFinalAction(const UIImagePickerInfo& info) {
    auto picture = cropMode_ == PhotoCropMode::Circular ? QVUtils::CropSqureImage(info.editedImage) : info.editedImage;
    // A crop that yields no picture skips the callback, but the picker still closes.
    if (picture) {
        picked_(std::move(picture));
    }
    imagePickerController_->dismissViewControllerAnimated(true);
}

void AvatarPicker::imageCropCancelAction() {
    // From the crop editor back to the album or camera; from there out of the picker.
    if (imagePickerController_->viewControllers().size() < 2) {
        // With a single controller on the stack there is no earlier page to return to, so the
        // whole picker closes. With two, the crop editor is popped and the album or camera shows
        // again.
        imagePickerController_->dismissViewControllerAnimated(true);
    } else {
        imagePickerController_->popViewControllerAnimated(true);
    }
}

}  // namespace quelto
