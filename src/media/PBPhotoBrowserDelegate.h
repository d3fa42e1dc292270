#pragma once
// What the image browser asks its delegate and tells it. The count and the photos are
// required; every other answer has the browser's default (no caption, not selected, no size
// text, no full-size download). Done without an answer of the delegate's own dismisses the
// browser.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "media/PBPhotoBrowser.h"

namespace quelto {

class PBCaptionView;
class PBPhoto;

class PBPhotoBrowserDelegate {
public:
    virtual ~PBPhotoBrowserDelegate() = default;

    virtual std::size_t numberOfPhotosInPhotoBrowser(PBPhotoBrowser* photoBrowser) = 0;
    virtual std::shared_ptr<PBPhoto> photoBrowserPhotoAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) = 0;
    // Thumbnails for the grid; the grid is off unless the delegate gives them.
    virtual bool photoBrowserHasThumbPhotos(PBPhotoBrowser* /*photoBrowser*/) { return false; }
    virtual std::shared_ptr<PBPhoto> photoBrowserThumbPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                   std::size_t /*index*/) {
        return nullptr;
    }
    // The title instead of "3 of 9".
    virtual std::optional<std::string> photoBrowserTitleForPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                        std::size_t /*index*/) {
        return std::nullopt;
    }
    // Another photo became the current one.
    virtual void photoBrowserDidDisplayPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/, std::size_t /*index*/) {}
    // True when the delegate took the share button's tap itself; otherwise the browser opens
    // its share sheet.
    virtual bool photoBrowserActionButtonPressedForPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                               std::size_t /*index*/) {
        return false;
    }
    // The share sheet's "send into a chat" for photo `index`: the opener knows the chats and
    // sends the picture; without it nothing is sent.
    virtual void photoBrowserSendPhotoToChatAtIndex(PBPhotoBrowser* /*photoBrowser*/, std::size_t /*index*/) {}
    // Where the full-size picture of a photo is, for saving it; none: the photo's own address.
    virtual std::optional<std::string> photoBrowserOriginImageAddressPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                                 std::size_t /*index*/) {
        return std::nullopt;
    }
    // None means no caption bar; an absent answer lets the browser make one from the caption.
    virtual std::optional<std::shared_ptr<PBCaptionView>> photoBrowserCaptionViewForPhotoAtIndex(
        PBPhotoBrowser* /*photoBrowser*/, std::size_t /*index*/) {
        return std::nullopt;
    }
    virtual bool photoBrowserIsPhotoSelectedAtIndex(PBPhotoBrowser* /*photoBrowser*/, std::size_t /*index*/) {
        return false;
    }
    virtual void photoBrowserPhotoAtIndexSelectedChanged(PBPhotoBrowser* /*photoBrowser*/, std::size_t /*index*/,
                                                         bool /*selected*/) {}
    // The Done button.
    virtual void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) {
        photoBrowser->dismissViewControllerAnimated(true);
    }
    // The text after the send-full-size label while the toggle is on.
    virtual std::string photoBrowserSendOriginFileSize(PBPhotoBrowser* /*photoBrowser*/) { return {}; }
    virtual bool photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                     std::size_t /*index*/) {
        return false;
    }
    virtual std::string photoBrowserDownloadOriginImageFilePhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                        std::size_t /*index*/) {
        return {};
    }
    // The user asked for the full-size picture of a photo.
    virtual void photoBrowserDownloadOriginImageURLPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                std::size_t /*index*/) {}
};

}  // namespace quelto
