#pragma once
// A view that shows a picture, or cycles through a list of pictures while animating. It can
// load its picture from an address through the image manager (UIImageViewWebCache.cpp); a new
// load, a cancel or the view's end stops the one before, so a late answer never replaces a
// newer picture.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/WebImageOptions.h"
#include "ui/UIImage.h"
#include "ui/UIView.h"

namespace quelto {

class WebImageOperation;

class UIImageView : public UIView {
public:
    explicit UIImageView(CGRect frame = CGRectZero) : UIView(frame) { setUserInteractionEnabled(false); }
    explicit UIImageView(std::shared_ptr<UIImage> image);
    ~UIImageView() override;

    const std::shared_ptr<UIImage>& image() const { return image_; }
    virtual void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
    const std::shared_ptr<UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<UIImage> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    const std::vector<std::shared_ptr<UIImage>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<UIImage>> images) { animationImages_ = std::move(images); }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    int animationRepeatCount() const { return animationRepeatCount_; }  // 0: without end
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    void startAnimating() { animating_ = !animationImages_.empty(); }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

    // The picture's size in points.
    CGSize sizeThatFits(CGSize size) const override;

    // Shows the placeholder, then the picture at `url` once the image manager has it; without
    // an address the placeholder stays. Main thread.
    void setImageWithURL(const std::optional<std::string>& url, std::shared_ptr<UIImage> placeholder,
                         WebImageOptions options = {});
    void cancelCurrentImageLoad();
    // The address asked for last, if any.
    const std::optional<std::string>& imageURL() const { return imageURL_; }

private:
    std::optional<std::string> imageURL_;
    std::shared_ptr<WebImageOperation> imageLoad_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> highlightedImage_;
    std::vector<std::shared_ptr<UIImage>> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool highlighted_ = false;
    bool animating_ = false;
};

}  // namespace quelto
