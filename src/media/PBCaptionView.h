#pragma once
// The caption bar under a photo of the image browser, showing the photo's caption.

#include <memory>

#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class PBPhoto;

class PBCaptionView : public UIView {
public:
    explicit PBCaptionView(std::shared_ptr<PBPhoto> photo);

    const std::shared_ptr<PBPhoto>& photo() const { return photo_; }
    UILabel* label() const { return label_.get(); }
    // The bar's height for a width: the caption's lines plus 20.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<PBPhoto> photo_;
    std::shared_ptr<UILabel> label_;
};

}  // namespace quelto
