#pragma once
// The crop editor the picker shows after a picture is chosen: the picture under a square or
// circular mask the width of the screen. "Choose" gives back the part under the mask (the
// centred square of the upright picture; a circle's square around it); "Cancel" tells the picker.

#include <memory>

#include "ui/UIViewController.h"

namespace quelto {

class UIImage;
class UIImagePickerController;

class PhotoCropViewController : public UIViewController {
public:
    explicit PhotoCropViewController(std::shared_ptr<UIImage> picture)
        : picture_(std::move(picture)) {}

    void viewDidLoad() override;
    void chooseAction();

    // The centred square of the upright picture.
    static std::shared_ptr<UIImage> croppedPicture(const UIImage& picture);

private:
    // The picker holding this page; none once it let the page go.
    UIImagePickerController* picker() const;
    std::shared_ptr<UIImage> picture_;
};

}  // namespace quelto
