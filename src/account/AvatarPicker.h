#pragma once
// The picture source of an avatar, as the sign-up, the profile editor and the group editor
// offer it: a sheet with the album and the camera, the permission question (a refusal is told
// in a toast), the system picker with its crop (circular by default, the cropped picture made
// square; or another mask, such as the group editor's wide one for description pictures), and
// the cropped picture. Cancelling the crop goes back to the album, and there out of the picker.
// The host screen owns it. Main thread only.

#include <functional>
#include <memory>

#include "ui/UIActionSheetDelegate.h"
#include "ui/UIImagePickerController.h"

namespace quelto {

class UIImage;
class UIViewController;

class AvatarPicker : public UIActionSheetDelegate {
public:
    using Picked = std::function<void(std::shared_ptr<UIImage> picture)>;

    // `picked` gets the cropped picture (square for a circular crop) before the picker closes.
    // `cropSize` shapes the custom crop frame.
    AvatarPicker(UIViewController& host, Picked picked, PhotoCropMode cropMode = PhotoCropMode::Circular,
                 CGSize cropSize = {});

    // The album-or-camera sheet over the host's view.
    void showSourceSheet();
    UIImagePickerController* imagePickerController() const { return imagePickerController_.get(); }

    void actionSheetDidDismissWithButtonIndex(UIActionSheet* actionSheet, std::size_t buttonIndex) override;

private:
    void chooseImage(bool camera);
    void visitImage(bool camera);
    void imageCropFinalAction(const UIImagePickerInfo& info);
    void imageCropCancelAction();
    // Runs `action` on this picker while its host lives.
    std::function<void()> whileHostLives(std::function<void(AvatarPicker&)> action);

    UIViewController& host_;
    Picked picked_;
    PhotoCropMode cropMode_;
    CGSize cropSize_;
    std::shared_ptr<UIImagePickerController> imagePickerController_;
};

}  // namespace quelto
