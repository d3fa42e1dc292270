#pragma once
// The app's image view.

#include "ui/UIImageView.h"

namespace quelto {

class QVImageView : public UIImageView {
public:
    explicit QVImageView(CGRect frame = CGRectZero) : UIImageView(frame) {}
};

}  // namespace quelto
