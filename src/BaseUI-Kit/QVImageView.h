#pragma once
// The app's image view: a picture from an address or a picture attachment from wherever the
// client has it, always through the image downloader with a placeholder; it can also make
// itself a circular avatar with a thin white ring. Main thread only; the downloader delivers
// there. A new load cancels the one before, and so does the view's end.

#include <memory>
#include <optional>
#include <string>

#include "ui/UIImageView.h"

namespace quelto {

class QVMediaFile;

class QVImageView : public UIImageView {
public:
    explicit QVImageView(CGRect frame = CGRectZero) : UIImageView(frame) {}
    ~QVImageView() override;

    // A circle only when the view is square.
    void modifyToAvatarEffect();
    void setImageFromURL(const std::optional<std::string>& url, std::shared_ptr<UIImage> defaultImage);
    // The album picture's thumbnail, else the local copy, else the server's thumbnail.
    void setImageFile(const QVMediaFile& file, std::shared_ptr<UIImage> defaultImage);
};

}  // namespace quelto
