#pragma once
// The crop editor the picker shows after a picture is chosen: the picture under a square,
// circular or custom mask the width of the screen. "Choose" gives back the part under the mask
// (the centred square of the upright picture, a circle's square around it, or the centred part
// of the custom frame's shape); "Cancel" tells the picker.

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
    // The largest centred part of the upright picture that is `aspect` (height by width) high.
    static std::shared_ptr<UIImage> croppedPicture(const UIImage& picture, double aspect);

private:
    // Height by width of the mask.
    double maskAspect() const;
    // The picker holding this page; none once it let the page go.
    UIImagePickerController* picker() const;
    std::shared_ptr<UIImage> picture_;
};

}  // namespace quelto
