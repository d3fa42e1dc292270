/*
 * Picks the source of a picture: the asset's thumbnail first, then a local file, then a thumbnail
 * URL. The default image is used only on the URL path.
 */
#include "BaseUI-Kit/QVImageView.h"

#include <filesystem>
#include <system_error>

#include "core/QVFileCache.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "services/ALAsset.h"

namespace quelto {

namespace {

// A local copy is only looked for inside the app home.
bool hasLocalCopy(const std::optional<std::string>& localURL) {
    // With an error code the check does not throw; a file that cannot be examined counts as no
    // local copy.
    std::error_code error;
    return localURL && AppContext::current().home().contains(*localURL) &&
           std::filesystem::is_regular_file(*localURL, error);
}

}  // namespace

QVImageView::~QVImageView() {
    cancelCurrentImageLoad();
    logFunctionAndLine();
}

void QVImageView::modifyToAvatarEffect() {
    layer().borderWidth = 1;
    layer().borderColor = UIColor::whiteColor();
    // Half the width makes a circle only for a square view, and the frame must be set before this
    // call.
    layer().cornerRadius = frame().size.width / 2;
    setClipsToBounds(true);
}

void QVImageView::setImageFromURL(const std::optional<std::string>& url, std::shared_ptr<UIImage> defaultImage) {
    setImageWithURL(url, std::move(defaultImage), {.retryFailed = true, .lowPriority = true});
}

void QVImageView::setImageFile(const QVMediaFile& file, std::shared_ptr<UIImage> defaultImage) {
    // Stops a load begun for an earlier file from replacing the picture set below.
    cancelCurrentImageLoad();
    if (file.asset) {
        setImage(file.asset->aspectRatioThumbnail());
        return;
    }
    if (hasLocalCopy(file.localURL)) {
        setImage(UIImage::imageWithContentsOfFile(*file.localURL));
        return;
    }
    setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForPublish(file), std::move(defaultImage));
}

}  // namespace quelto
