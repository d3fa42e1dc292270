#pragma once
// A feature panel: one picture of fixed 718 : 654 proportions centred above a caption of any
// number of lines. The owner sets the picture and the text.

#include <memory>

#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class FeaturesIntroduceView : public UIView {
public:
    static constexpr double kCaptionHeight = 180;

    explicit FeaturesIntroduceView(CGRect frame);

    UIImageView* introduceImageView() const { return introduceImageView_.get(); }
    UILabel* introduceLabel() const { return introduceLabel_.get(); }

private:
    std::shared_ptr<UIImageView> introduceImageView_;
    std::shared_ptr<UILabel> introduceLabel_;
};

}  // namespace quelto
