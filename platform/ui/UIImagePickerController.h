#pragma once
// The system's picture picker: a navigation stack whose source (the album or the camera) the
// caller chooses. Only its bar's styling and the source are modelled.

#include "ui/UINavigationController.h"

namespace quelto {

enum class UIImagePickerControllerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

class UIImagePickerController : public UINavigationController {
public:
    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType type) { sourceType_ = type; }

private:
    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
};

}  // namespace quelto
