#pragma once
// The picture source of an avatar, as the sign-up and the profile editor offer it: a sheet with
// the album and the camera, the permission question (a refusal is told in a toast), the system
// picker with its circular crop, and the cropped picture made square. Cancelling the crop goes
// back to the album, and there out of the picker. The host screen owns it. Main thread only.

#include <functional>
#include <memory>

#include "ui/UIActionSheetDelegate.h"

namespace quelto {

class UIImage;
class UIImagePickerController;
class UIViewController;
struct UIImagePickerInfo;

class AvatarPicker : public UIActionSheetDelegate {
public:
    using Picked = std::function<void(std::shared_ptr<UIImage> picture)>;

    // `picked` gets the square picture before the picker closes.
    AvatarPicker(UIViewController& host, Picked picked);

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
    std::shared_ptr<UIImagePickerController> imagePickerController_;
};

}  // namespace quelto
