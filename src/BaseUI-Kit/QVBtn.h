#pragma once
// The app's button: one call sets a title, colour or picture for every state; three layouts
// of picture and title (picture left, title left, picture above); a border colour that
// follows the enabled and highlighted states; and the removal of every tap action.

#include <memory>
#include <optional>
#include <string>

#include "ui/NSAttributedString.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"

namespace quelto {

class QVBtn : public UIButton {
public:
    // Exclusive touch, clear background, vertical gaps of 5.
    explicit QVBtn(CGRect frame = CGRectZero);

    // Each sets its layout flag for good and lays the button out at once.
    void setLeftImageRightText();
    void setLeftTextRightImage();
    void setTopImageBottomText();
    bool bLeftImageRightText() const { return bLeftImageRightText_; }
    bool bLeftTextRightImage() const { return bLeftTextRightImage_; }
    bool bTopImageBottomText() const { return bTopImageBottomText_; }

    // Sizes and gaps are read at the next layout.
    double imageWidth() const { return imageWidth_; }
    void setImageWidth(double width) { imageWidth_ = width; }
    double imageHeight() const { return imageHeight_; }
    void setImageHeight(double height) { imageHeight_ = height; }
    double imageLeftInst() const { return imageLeftInst_; }
    void setImageLeftInst(double inset) { imageLeftInst_ = inset; }
    double vTopDistance() const { return vTopDistance_; }
    void setVTopDistance(double distance) { vTopDistance_ = distance; }
    double vMiddleDistance() const { return vMiddleDistance_; }
    void setVMiddleDistance(double distance) { vMiddleDistance_ = distance; }
    double vBottomDistance() const { return vBottomDistance_; }
    void setVBottomDistance(double distance) { vBottomDistance_ = distance; }
    void setVDistance(double distance);

    // Border colours are read at the next state change.
    const std::optional<UIColor>& normalBorderColor() const { return normalBorderColor_; }
    void setNormalBorderColor(std::optional<UIColor> color) { normalBorderColor_ = color; }
    const std::optional<UIColor>& highlightBorderColor() const { return highlightBorderColor_; }
    void setHighlightBorderColor(std::optional<UIColor> color) { highlightBorderColor_ = color; }
    const std::optional<UIColor>& disableBorderColor() const { return disableBorderColor_; }
    void setDisableBorderColor(std::optional<UIColor> color) { disableBorderColor_ = color; }

    void setUniqueText(const std::string& text);
    void setUniqueAttributeText(const NSAttributedString& text);
    void setUniqueTextColor(const UIColor& color);
    void setUniqueImage(const std::shared_ptr<UIImage>& image);
    void setUniqueBGImage(const std::shared_ptr<UIImage>& image);

    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;
    // Removes every touch-up-inside action; other events keep theirs.
    void clearTargets();

    // A picture of `size` points at scale 1 filled with `color`.
    static std::shared_ptr<UIImage> imageWithColor(const UIColor& color, CGSize size);

    void layoutSubviews() override;

private:
    template <class Apply>
    static void forEachState(Apply&& apply);
    void layoutImageLeftTextRight(CGSize size);
    void layoutTextLeftImageRight(CGSize size);
    void layoutImageTopTextBottom(CGSize size);
    void defaultImageSize(double height);

    bool bLeftImageRightText_ = false;
    bool bLeftTextRightImage_ = false;
    bool bTopImageBottomText_ = false;
    std::optional<UIColor> normalBorderColor_;
    std::optional<UIColor> highlightBorderColor_;
    std::optional<UIColor> disableBorderColor_;
    double imageWidth_ = 0;
    double imageHeight_ = 0;
    double imageLeftInst_ = 0;
    double vTopDistance_ = 5;
    double vMiddleDistance_ = 5;
    double vBottomDistance_ = 5;
};

}  // namespace quelto
