// The image browser of the base screen: the photo lists, the broadcasts that open it and its
// delegate's answers.

#include <algorithm>
#include <cstdio>

#include "BaseUI-Kit/QVViewController.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/QVFileCache.h"
#include "foundation/Log.h"
#include "media/PBCaptionView.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/QVMediaFile.h"
#include "people/ChooseContactsViewController.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "services/ALAsset.h"

namespace quelto {

namespace {

// The post type with the full-size sending control: select mode shows that control for it, and
// closing the browser writes sendOriginFile back for no other type.
constexpr std::int32_t kBlogType = 2;

// A byte count as the browser shows it next to its full-size controls.
std::string fileSizeText(std::int64_t bytes) {
    // Stays empty for zero and negative counts, so an unknown size shows no text at all.
    char text[64] = "";
    // The larger unit is tested first. 1,572,864 bytes give "(1.5M)" with one decimal.
    if (bytes >= 1024 * 1024) {
        std::snprintf(text, sizeof text, "(%.1fM)", static_cast<double>(bytes) / 1024 / 1024);
    } else if (bytes >= 1024) {
        // Whole kilobytes, rounded down by the integer division: 2,047 bytes read "(1KB)" and
        // 1,048,575 read "(1023KB)".
        std::snprintf(text, sizeof text, "(%lldKB)", static_cast<long long>(bytes / 1024));
    } else if (bytes > 0) {
        std::snprintf(text, sizeof text, "(%lldB)", static_cast<long long>(bytes));
    }
    return text;
}

// A photo from a picture's server address, else its local file, else its library asset. The
// file and the asset are fields only this device sets: a server's or a peer's picture has its
// address alone, which loads from the web only.
std::shared_ptr<PBPhoto> photoOfPicture(const QVMediaFile& media) {
    // Presence decides, not content: a picture whose address is set but empty is still taken from
    // here and never reaches its local file.
    if (media.url) {
        return PBPhoto::photoWithURL(*media.url);
    }
    if (media.localURL) {
        return PBPhoto::photoWithFilePath(*media.localURL);
    }
    if (media.asset) {
        return PBPhoto::photoWithAssetURL(media.asset->defaultRepresentation().url());
    }
    // No source at all. Callers treat this differently: a vote option gets an empty photo in its
    // place, a chat message is left out.
    return nullptr;
}

// Lends the item without sharing ownership. Null means either an index past the end or an empty
// slot, so callers need one check for both.
template <class T>
const T* itemAt(const std::vector<std::shared_ptr<T>>& items, std::size_t index) {
    return index < items.size() ? items[index].get() : nullptr;
}

}  // namespace

// The image browser.

void QVViewController::setupImageBrowerNotification() {
    // Starts with empty lists, so the delegate answers zero photos until a broadcast has filled
    // them.
    clearBrowsedPhotos();
    // The handlers capture a bare `this`, so these observations must not outlive the screen.
    observeBroadcast(kImageBrowerFromConversation, [this](const Notification& note) { imagesBrowerFromMessage(note); });
    observeBroadcast(kImageBrowerAction, [this](const Notification& note) { imagesBrowerAction(note); });
    observeBroadcast(kImageBrowerSelectionAction,
                     [this](const Notification& note) { imagesBrowerSelectionAction(note); });
    observeBroadcast(kImageBrowerFromAvatar, [this](const Notification& note) { imagesBrowerFromAvatar(note); });
    observeBroadcast(kImageBrowerFromImageVoteOption,
                     [this](const Notification& note) { imagesBrowerFromImageVoteOption(note); });
    // The friend picker announces a finished forward by this broadcast, and the browser then comes
    // back to the front.
    observeBroadcast(ChooseContactsViewController::kForwardFriendMessage,
                     [this](const Notification&) { closeBrowserForwardChooser(); });
}

// Both lists are emptied together, since one position must name a photo and its picture in both.
void QVViewController::clearBrowsedPhotos() {
    photosArray_.clear();
    photosPictures_.clear();
}

// The one place that grows the two lists, which keeps them equal in length. The picture may be
// null, the photo is what the browser counts.
void QVViewController::addBrowsedPhoto(std::shared_ptr<PBPhoto> photo, std::shared_ptr<QVMediaFile> picture) {
    photosArray_.push_back(std::move(photo));
    photosPictures_.push_back(std::move(picture));
}

// Looks in the list built along with the photos, so it also answers for chats, avatars and vote
// options, where browsedPictures has no post or a differently built list to go by.
const QVMediaFile* QVViewController::browsedPictureAt(std::size_t index) const {
    return itemAt(photosPictures_, index);
}

// Rebuilds the lists from the post and returns the position of the tapped picture, or 0 when none
// matches or nothing was tapped. One photo is added per picture, so the result is valid in the
// post's picture list as well.
std::int32_t QVViewController::configureImageArray(const std::shared_ptr<QVMediaFile>& tapped,
                                                   const QVPublishAtom& atom) {
    clearBrowsedPhotos();
    std::int32_t index = 0;
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = atom.getMultiImagesAtom();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QVMediaFile& media = *pictures[i];
        bool isTapped = false;
        std::shared_ptr<PBPhoto> photo;
        if (media.url) {
            // The page shows the reduced version made for posts; the full size comes later through
            // photoBrowserDownloadOriginImageURLPhotoAtIndex. Without a reduced address the photo
            // is an empty one, which still holds the position.
            photo = PBPhoto::photoWithURL(QVFileCache::sharedInstance().getLargeThumbnailURLForPublish(media).value_or(""));
            // How the tapped picture is recognised depends on its source: server pictures by id,
            // where a missing id counts as 0, local files by path and album items by the asset
            // itself.
            isTapped = tapped && media.id.value_or(0) == tapped->id.value_or(0);
        } else if (media.localURL) {
            photo = PBPhoto::photoWithFilePath(*media.localURL);
            isTapped = tapped && media.localURL == tapped->localURL;
        } else if (media.asset) {
            photo = PBPhoto::photoWithAssetURL(media.asset->defaultRepresentation().url());
            isTapped = tapped && media.asset == tapped->asset;
        } else {
            // Keeps browser positions equal to picture positions.
            photo = PBPhoto::photoWithURL("");
        }
        addBrowsedPhoto(std::move(photo), pictures[i]);
        // The loop goes on after a match because the remaining pictures still have to be added.
        if (isTapped) {
            index = static_cast<std::int32_t>(i);
        }
    }
    return index;
}

void QVViewController::configureOptionImageArray() {
    // Cleared before the check, so a post without options leaves an empty browser and not the
    // photos of the previous one.
    clearBrowsedPhotos();
    if (!photoBrowserAtom_ || !photoBrowserAtom_->options) {
        return;
    }
    for (const auto& option : *photoBrowserAtom_->options) {
        const QVMediaFile* media = option ? option->media_files.get() : nullptr;
        // A null option is added too, as an empty photo with no picture. With options A, null, C
        // the photo of C stays at position 2, the index by which selection looks it up.
        addBrowsedPhoto(photoOfVoteOption(media), option ? option->media_files : nullptr);
    }
}

std::shared_ptr<PBPhoto> QVViewController::photoOfVoteOption(const QVMediaFile* picture) {
    std::shared_ptr<PBPhoto> photo = picture ? photoOfPicture(*picture) : nullptr;
    // An option without a picture still takes its place: positions are option positions.
    if (!photo) {
        photo = PBPhoto::photoWithURL("");
    }
    // The caption is set whatever the photo's source, so an option whose picture has no source
    // still shows its description.
    if (picture) {
        photo->setCaption(picture->file_description.value_or(""));
    }
    return photo;
}

// Fills the lists from a chat's messages and returns where the tapped one starts. Unlike a post's,
// these positions are not message positions, because messages without a usable picture take no
// place.
std::int32_t QVViewController::configureImageArrayFromMessage(const QVMessage& tapped,
                                                              const std::vector<std::shared_ptr<QVMessage>>& messages) {
    clearBrowsedPhotos();
    std::int32_t index = 0;
    for (const auto& message : messages) {
        if (!message || message->content_type != 1) {
            continue;
        }
        if (message->msg_id == tapped.msg_id) {
            // The size before adding is the position this message's photo will get. With text,
            // picture, text, tapped picture, one photo is already in the list, so the index is 1
            // although the message is at 3.
            index = static_cast<std::int32_t>(photosArray_.size());
        }
        const std::shared_ptr<QVMediaFile> picture = message->getImage();
        // A message whose picture has no address, file or asset is skipped, and the later photos
        // move up by one.
        if (std::shared_ptr<PBPhoto> photo = picture ? photoOfPicture(*picture) : nullptr) {
            addBrowsedPhoto(std::move(photo), picture);
        }
    }
    return index;
}

void QVViewController::browsePostPictures(const Notification& notification, std::uint64_t mode) {
    const auto* object = notification.objectAs<PostPictureObject>();
    // The broadcast reaches all listening screens, and the visibility check leaves it to the one
    // on display. An object of another type, or one without its post, is ignored.
    if (!isViewVisable() || !object || !object->second) {
        return;
    }
    // Mode and post are set before the browser is made: presetBrowserViewController picks its
    // controls from them, and the delegate's answers depend on them as well.
    browserType_ = mode;
    photoBrowserAtom_ = object->second;
    presetBrowserViewController(configureImageArray(object->first, *photoBrowserAtom_));
}

void QVViewController::imagesBrowerAction(const Notification& notification) {
    browsePostPictures(notification, kBrowserView);
}

void QVViewController::imagesBrowerSelectionAction(const Notification& notification) {
    browsePostPictures(notification, kBrowserSelect);
}

void QVViewController::imagesBrowerFromMessage(const Notification& notification) {
    const auto* object = notification.objectAs<MessagePictureObject>();
    if (!isViewVisable() || !object || !object->first) {
        return;
    }
    browserType_ = kBrowserView;
    // The full-size callbacks look pictures up in this post; a chat has none.
    photoBrowserAtom_.reset();
    presetBrowserViewController(configureImageArrayFromMessage(*object->first, object->second));
}

void QVViewController::imagesBrowerFromAvatar(const Notification& notification) {
    const auto* address = notification.objectAs<std::string>();
    if (!isViewVisable() || !address || address->empty()) {
        return;
    }
    browserType_ = kBrowserView;
    photoBrowserAtom_.reset();
    // The address is wrapped in a picture so that the thumbnail and forwarding callbacks, which
    // look up a picture by position, work for an avatar too.
    auto avatar = std::make_shared<QVMediaFile>();
    avatar->type = "0";
    avatar->url = *address;
    clearBrowsedPhotos();
    addBrowsedPhoto(PBPhoto::photoWithURL(*address), std::move(avatar));
    presetBrowserViewController(0);
}

void QVViewController::imagesBrowerFromImageVoteOption(const Notification& notification) {
    const auto* object = notification.objectAs<VoteOptionObject>();
    if (!isViewVisable() || !object || !object->second) {
        return;
    }
    photoBrowserAtom_ = object->second;
    // Once the vote is cast the options can just be looked at. An unset flag counts as not voted
    // yet and opens the choosing mode.
    browserType_ = photoBrowserAtom_->voted.get().value_or(false) ? kBrowserView : kBrowserChoose;
    configureOptionImageArray();
    std::int32_t index = 0;
    if (photoBrowserAtom_->options) {
        const auto& options = *photoBrowserAtom_->options;
        // Compared by pointer, so the broadcast must carry the same option object the post holds;
        // a copy is not found and the browser opens at the first option.
        const auto found = std::find(options.begin(), options.end(), object->first);
        if (found != options.end()) {
            index = static_cast<std::int32_t>(found - options.begin());
        }
    }
    presetBrowserViewController(index);
}

// Builds the browser from browserType_, photoBrowserAtom_ and the photo lists, so callers fill all
// of these first. `index` is the photo to open at.
void QVViewController::presetBrowserViewController(std::int32_t index) {
    // Weakly: the browser is presented over the container and may outlive this screen.
    std::weak_ptr<PBPhotoBrowserDelegate> delegate =
        std::static_pointer_cast<QVViewController>(weak_from_this().lock());
    auto browser = std::make_shared<PBPhotoBrowser>(std::move(delegate));
    // Selecting and choosing share the tick buttons and give up the action button; viewing is the
    // reverse.
    const bool selecting = browserType_ == kBrowserSelect || browserType_ == kBrowserChoose;
    browser->setDisplayActionButton(!selecting);
    browser->setAlwaysShowControls(browserType_ == kBrowserSelect);
    browser->setDisplaySelectionButtons(selecting);
    if (browserType_ == kBrowserView) {
        browser->setDisplayDownloadOriginImageButtons(true);
    } else if (browserType_ == kBrowserSelect && photoBrowserAtom_ && photoBrowserAtom_->type == kBlogType) {
        browser->setDisplaySendOriginButtons(true);
        browser->setNeedSendOriginImage(photoBrowserAtom_->sendOriginFile.value_or(false));
    }
    browser->setZoomPhotosToFill(true);
    browser->setEnableGrid(true);
    browser->setStartOnGrid(false);
    // A negative index becomes 0 before the cast, which would otherwise turn it into a huge
    // position.
    browser->setCurrentPhotoIndex(static_cast<std::size_t>(std::max(index, 0)));
    // The browser sits in a navigation stack of its own, onto which
    // photoBrowserSendPhotoToChatAtIndex pushes the friend picker. Assigning here lets go of the
    // stack of the previous browser.
    browserNav_ = std::make_shared<UINavigationController>(browser);
    // With no container nothing is presented, though the lists and the stack are already in place.
    if (UIViewController* container = getImageBrowerContainViewController()) {
        container->presentViewController(browserNav_, true);
    }
}

// The browser's delegate.

std::vector<std::shared_ptr<QVMediaFile>> QVViewController::browsedPictures() const {
    // Read afresh from the post at each call, so it follows changes to the post. It is empty for
    // chats and avatars, which clear photoBrowserAtom_, and that turns the full-size callbacks off
    // for them.
    return photoBrowserAtom_ ? photoBrowserAtom_->getMultiImagesAtom() : std::vector<std::shared_ptr<QVMediaFile>>{};
}

std::size_t QVViewController::numberOfPhotosInPhotoBrowser(PBPhotoBrowser* /*photoBrowser*/) {
    return photosArray_.size();
}

std::shared_ptr<PBPhoto> QVViewController::photoBrowserPhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                    std::size_t index) {
    return index < photosArray_.size() ? photosArray_[index] : nullptr;
}

std::optional<std::shared_ptr<PBCaptionView>> QVViewController::photoBrowserCaptionViewForPhotoAtIndex(
    PBPhotoBrowser* photoBrowser, std::size_t index) {
    std::shared_ptr<PBPhoto> photo = photoBrowserPhotoAtIndex(photoBrowser, index);
    if (!photo || photo->caption().empty()) {
        // The optional is filled and holds a null view, which is not the same answer as
        // std::nullopt.
        return std::shared_ptr<PBCaptionView>{};
    }
    return std::make_shared<PBCaptionView>(std::move(photo));
}

bool QVViewController::photoBrowserIsPhotoSelectedAtIndex(PBPhotoBrowser* /*photoBrowser*/, std::size_t index) {
    // Where the tick is kept depends on the mode: on the vote option when choosing, on the picture
    // when editing a post. Items that are missing or have no mark count as not ticked.
    if (browserType_ == kBrowserChoose) {
        const QVVoteOption* option =
            photoBrowserAtom_ && photoBrowserAtom_->options ? itemAt(*photoBrowserAtom_->options, index) : nullptr;
        return option && option->choosed.get().value_or(false);
    }
    if (browserType_ == kBrowserSelect) {
        const QVMediaFile* picture = itemAt(browsedPictures(), index);
        return picture && picture->localCacheSelected.value_or(false);
    }
    // Viewing shows no selection buttons, so this value has no tick to drive.
    return true;
}

void QVViewController::photoBrowserPhotoAtIndexSelectedChanged(PBPhotoBrowser* /*photoBrowser*/, std::size_t index,
                                                               bool selected) {
    if (browserType_ == kBrowserChoose && photoBrowserAtom_ && photoBrowserAtom_->options) {
        const auto& options = *photoBrowserAtom_->options;
        if (index >= options.size() || !options[index]) {
            return;
        }
        const std::shared_ptr<QVVoteOption>& chosen = options[index];
        // One option at most stays chosen: setting this one clears those with another id. With ids
        // 11, 12 and 13, ticking 12 after 11 leaves 12 alone; unticking 12 leaves none, since the
        // others are cleared here too.
        chosen->choosed.set(selected);
        for (const auto& option : options) {
            if (option && option->id.value_or(0) != chosen->id.value_or(0)) {
                option->choosed.set(false);
            }
        }
    } else if (browserType_ == kBrowserSelect) {
        const std::vector<std::shared_ptr<QVMediaFile>> pictures = browsedPictures();
        if (index < pictures.size()) {
            // The list is a copy but its pictures are shared, so the mark lands on the post's own
            // picture and is read again when the browser closes.
            pictures[index]->localCacheSelected = selected;
        }
    }
}

// Closing is what applies a selection: the ticks are turned into the post's new media list, then
// the browser is dismissed. Viewing and choosing skip straight to the dismissal, as a choice is
// stored at the moment of the tick.
void QVViewController::photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) {
    if (browserType_ == kBrowserSelect && photoBrowserAtom_) {
        QVPublishAtom& atom = *photoBrowserAtom_;
        std::vector<std::shared_ptr<QVMediaFile>> kept;
        const std::shared_ptr<QVMediaFile> audio = atom.getSingleAudioAtom();
        // The voice clip is kept without a tick, because the browser shows pictures and gives no
        // way to tick it.
        if (audio) {
            kept.push_back(audio);
        }
        for (const auto& media : atom.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
            // The voice clip is already first; a tick on it must not add it twice.
            if (media && media != audio && media->localCacheSelected.value_or(false)) {
                kept.push_back(media);
            }
        }
        // Replaces the whole list, so unticked media leave the post. A clip, a ticked picture and
        // an unticked one become the clip and the first picture.
        atom.media_files = std::move(kept);
        if (atom.type == kBlogType) {
            // Must come after the list is replaced, so that it counts the pictures that remain. If
            // none do, full-size sending is switched off whatever the browser's control says.
            const bool hasPictures = !atom.getMultiImagesAtom().empty();
            atom.sendOriginFile = hasPictures && photoBrowser && photoBrowser->needSendOriginImage();
        }
    }
    if (browserNav_) {
        browserNav_->dismissViewControllerAnimated(true);
    }
}

std::string QVViewController::photoBrowserSendOriginFileSize(PBPhotoBrowser* /*photoBrowser*/) {
    if (browserType_ != kBrowserSelect) {
        return {};
    }
    std::int64_t total = 0;
    for (const auto& picture : browsedPictures()) {
        // Counts ticked album items alone, the ones with both an asset and its address. Two of
        // 1,572,864 and 524,288 bytes total 2,097,152 and show "(2.0M)"; with nothing to count the
        // text is empty.
        if (picture->localCacheSelected.value_or(false) && picture->asset && picture->assetURL) {
            total += picture->asset->defaultRepresentation().size();
        }
    }
    return fileSizeText(total);
}

bool QVViewController::needShowDownloadOriginImage(const std::shared_ptr<QVMediaFile>& media) {
    // The full-size download belongs to viewing; in the other modes the file cache is not even
    // asked.
    if (browserType_ != kBrowserView || !media) {
        return false;
    }
    return QVFileCache::sharedInstance().needDownloadOriginImage(*media);
}

bool QVViewController::photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(PBPhotoBrowser* /*photoBrowser*/,
                                                                          std::size_t index) {
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = browsedPictures();
    // Goes by the post's pictures, so chat pictures and avatars are refused by the bounds check.
    return index < pictures.size() && needShowDownloadOriginImage(pictures[index]);
}

std::string QVViewController::photoBrowserDownloadOriginImageFilePhotoAtIndex(PBPhotoBrowser* photoBrowser,
                                                                             std::size_t index) {
    if (!photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(photoBrowser, index)) {
        return {};
    }
    // The index needs no second check, since the call above has just found it within the same
    // post's list. An unset size gives 0 and so an empty text.
    return fileSizeText(static_cast<std::int64_t>(browsedPictures()[index]->size.value_or(0)));
}

void QVViewController::photoBrowserDownloadOriginImageURLPhotoAtIndex(PBPhotoBrowser* photoBrowser,
                                                                      std::size_t index) {
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = browsedPictures();
    // Both lists are checked because they can differ in length: when vote options are browsed, the
    // photos follow the options and not the post's pictures.
    if (index >= pictures.size() || index >= photosArray_.size()) {
        return;
    }
    // Swaps the reduced photo for one at the picture's own address. The picture list is left
    // alone, so thumbnails and forwarding at this position go on as before.
    photosArray_[index] = PBPhoto::photoWithURL(pictures[index]->url.value_or(""));
    if (photoBrowser) {
        // The browser may still hold the old photo; reloading makes it ask the delegate again and
        // receive the new one.
        photoBrowser->reloadData();
    }
}

// A post's picture is shown reduced; its full size is at its server address.
std::optional<std::string> QVViewController::photoBrowserOriginImageAddressPhotoAtIndex(
    PBPhotoBrowser* /*photoBrowser*/, std::size_t index) {
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = browsedPictures();
    if (browserType_ != kBrowserView || index >= pictures.size()) {
        return std::nullopt;
    }
    // May itself be unset, for a picture that has no server address, so callers meet the same
    // empty answer as outside viewing mode.
    return pictures[index]->url;
}

std::shared_ptr<PBPhoto> QVViewController::photoBrowserThumbPhotoAtIndex(PBPhotoBrowser* photoBrowser,
                                                                         std::size_t index) {
    const QVMediaFile* picture = browsedPictureAt(index);
    // An empty thumbnail address counts as none, and the grid then falls back to the source of the
    // page's photo.
    if (picture && picture->thumbnail_url && !picture->thumbnail_url->empty()) {
        return PBPhoto::photoWithURL(*picture->thumbnail_url);
    }
    // A photo of its own: the grid loads and cancels apart from the pages.
    const std::shared_ptr<PBPhoto> photo = photoBrowserPhotoAtIndex(photoBrowser, index);
    return photo ? photo->photoWithSameSource() : nullptr;
}

// The picker is pushed over the browser, whose bar it covers with its own title bar.
void QVViewController::photoBrowserSendPhotoToChatAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) {
    const QVMediaFile* picture = browsedPictureAt(index);
    UINavigationController* navigation = photoBrowser ? photoBrowser->navigationController() : nullptr;
    // Placeholders for missing pictures have nothing to forward. One source out of address, local
    // file and asset is enough.
    if (!picture || (!picture->url && !picture->localURL && !picture->asset)) {
        debugLog("photo ", index, " has no picture to send");
        return;
    }
    if (!navigation) {
        return;
    }
    auto chooser = ChooseContactsViewController::forwardChooser(QVMessage::generateImageMessageToForward(*picture));
    // Held weakly, because the navigation stack owns the picker: if the user goes back without
    // forwarding, this reference expires by itself.
    browserForwardChooser_ = chooser;
    navigation->pushViewController(std::move(chooser), true);
    navigation->setNavigationBarHidden(true, false);
}

// The picker has forwarded the picture: back to the browser under it.
void QVViewController::closeBrowserForwardChooser() {
    // Screens that listen but have no picker open get null here and do nothing. The reference is
    // dropped at once, so a repeated broadcast does not pop again.
    const std::shared_ptr<UIViewController> chooser = browserForwardChooser_.lock();
    browserForwardChooser_.reset();
    UINavigationController* navigation = chooser ? chooser->navigationController() : nullptr;
    if (!navigation) {
        return;
    }
    const auto stack = navigation->viewControllers();
    const auto found = std::find(stack.begin(), stack.end(), chooser);
    // Needs a screen below the picker to return to, so a picker that is first or no longer in the
    // stack is left as it is. With browser, picker and a further screen stacked, popping to the
    // one before the picker removes both upper ones.
    if (found != stack.begin() && found != stack.end()) {
        navigation->popToViewController((found - 1)->get(), true);
    }
}

}  // namespace quelto
