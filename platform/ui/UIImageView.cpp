/*
 * Sizes an image view by its picture, with a zero size when there is none.
 */
#include "ui/UIImageView.h"

namespace quelto {

UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(CGRect{{}, image ? image->size() : CGSize{}}), image_(std::move(image)) {
    setUserInteractionEnabled(false);
}

CGSize UIImageView::sizeThatFits(CGSize /*size*/) const { return image_ ? image_->size() : CGSize{}; }

}  // namespace quelto
