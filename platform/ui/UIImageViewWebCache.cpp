// UIImageView: loading the picture from an address through the image manager.
#include <utility>

#include "services/WebImageManager.h"
#include "services/WebImageOperation.h"
#include "ui/UIImageView.h"

namespace quelto {

UIImageView::~UIImageView() { cancelCurrentImageLoad(); }

void UIImageView::setImageWithURL(const std::optional<std::string>& url, std::shared_ptr<UIImage> placeholder,
                                  WebImageOptions options) {
    // Comes before the early return below, so a call without an address also stops the load
    // already running.
    cancelCurrentImageLoad();
    imageURL_ = url;
    setImage(std::move(placeholder));
    if (!url || url->empty()) {
        return;
    }
    // Held weakly, so a running load does not keep the view alive; once the view is gone, lock()
    // gives null and the picture is dropped.
    std::weak_ptr<UIView> weak = weak_from_this();
    imageLoad_ = WebImageManager::sharedInstance().loadImageWithURL(
        *url, options, [weak](std::shared_ptr<UIImage> image) {
            auto view = std::static_pointer_cast<UIImageView>(weak.lock());
            if (view && image) {
                view->setImage(std::move(image));
                view->setNeedsLayout();
            }
        });
}

void UIImageView::cancelCurrentImageLoad() {
    if (imageLoad_) {
        // The member is emptied before cancel() runs, so a second call finds nothing to cancel.
        std::exchange(imageLoad_, nullptr)->cancel();
    }
}

}  // namespace quelto
