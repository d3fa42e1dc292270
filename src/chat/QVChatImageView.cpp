/*
 * Chooses where a picture comes from and shows it. setImageFile clears the previous picture, then
 * tries an album asset, a local file and a web address in that order, the first two for outgoing
 * messages only. An asset's thumbnail shows at once, while the other two show a placeholder until
 * their load ends. generation_ ties a local load to the picture it was started for.
 */
#include "chat/QVChatImageView.h"

#include <filesystem>

#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVImageLoadTask.h"
#include "core/QVImageLoadTaskManager.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "services/ALAsset.h"
#include "ui/UIImage.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kPictureBubbleCorner = 8;

std::shared_ptr<UIImage> chatPicturePlaceholder() {
    return UIImage::imageNamed(GlobalData::sharedInstance().defultMessageImage);
}

}  // namespace

QVChatImageView::QVChatImageView(CGRect frame) : UIImageView(frame) {
    setContentMode(UIViewContentMode::ScaleAspectFill);
    // Aspect fill lets the picture reach past the frame; clipping cuts that off and also makes the
    // rounded corners apply to the image.
    setClipsToBounds(true);
    setBackgroundColor(UIColor::whiteColor());
    layer().cornerRadius = kPictureBubbleCorner;
    // An image view ignores touches by default, so the tap below would not arrive without this.
    setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapped(); }, this);
}

QVChatImageView::~QVChatImageView() = default;

void QVChatImageView::tapped() {
    if (imageClickHandle_ && message_) {
        imageClickHandle_(message_);
    }
}

void QVChatImageView::setImageFile(const std::shared_ptr<QVMediaFile>& file,
                                   const std::shared_ptr<QVMessage>& message) {
    cancelCurrentImageLoad();
    // A local result already queued for the main thread cannot be called back; the new number is
    // what makes it do nothing.
    ++generation_;
    mediaFile_ = file;
    message_ = message;
    source_ = Source::None;
    setImage(nullptr);
    if (!file) {
        return;
    }
    // Only what this phone sent may name its own files; anyone else's message is shown from
    // its web address alone.
    const bool mine = message && message->incoming == false;
    // An unset incoming flag does not equal false, so such a message is not treated as mine and
    // goes on to its web address.
    if (mine && file->asset) {
        source_ = Source::Asset;
        setImage(file->asset->aspectRatioThumbnail());
        return;
    }
    setImage(chatPicturePlaceholder());
    // The home check comes first, so a path outside it is not even looked up on disk. If the file
    // no longer exists, the web address is used.
    if (mine && file->localURL && AppContext::current().home().contains(*file->localURL) &&
        std::filesystem::is_regular_file(*file->localURL)) {
        loadLocalFile(*file->localURL);
        return;
    }
    download();
}

void QVChatImageView::loadLocalFile(const std::string& path) {
    source_ = Source::LocalFile;
    auto task = std::make_shared<QVImageLoadTask>(path);
    const auto weak = std::weak_ptr<UIView>(shared_from_this());
    task->setResultHandle([weak, generation = generation_](bool succeeded, std::shared_ptr<UIImage> image) {
        // A failed read leaves the placeholder on show.
        if (!succeeded || !image) {
            return;
        }
        // The view and its number are checked on the main queue, where generation_ also changes,
        // so no lock is needed.
        DispatchQueue::main().async([weak, generation, image = std::move(image)] {
            const auto self = std::static_pointer_cast<QVChatImageView>(weak.lock());
            if (self && self->generation_ == generation) {
                self->setImage(image);
            }
        });
    });
    QVImageLoadTaskManager::sharedInstance().insertTask(std::move(task));
}

void QVChatImageView::download() {
    // mediaFile_ is set here, because setImageFile returns early on a null file. Without a usable
    // address the placeholder stays and source_ stays None.
    if (!mediaFile_->url || !QVUtils::isWebAddress(*mediaFile_->url)) {
        debugLog("picture without a web address: nothing to show");
        return;
    }
    source_ = Source::Address;
    setImageWithURL(mediaFile_->url, chatPicturePlaceholder());
}

}  // namespace quelto
