// The image browser's share button: its sheet of full-size actions (save into the album, send
// by e-mail, send into a chat) and the waiting overlay that comes up behind a sheet left open.

#include <chrono>
#include <utility>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoAlbumSaver.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "services/MailService.h"
#include "ui/ImageCodec.h"
#include "ui/ProgressHUD.h"
#include "ui/UIActionSheet.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"

namespace quelto {

namespace {

constexpr auto kShareOverlayDelay = std::chrono::seconds(2);
constexpr double kJPEGQuality = 0.9;

}  // namespace

// The sheet needs a picture already in memory, so a tap on an empty browser or on a photo still
// loading does nothing. A delegate that returns true replaces both the sheet and its timer, yet
// the controls are shown again on either path.
void PBPhotoBrowser::actionButtonPressed() {
    const std::shared_ptr<PBPhoto> photo = numberOfPhotos() > 0 ? photoAtIndex(currentPageIndex_) : nullptr;
    if (!photo || !photo->underlyingImage()) {
        return;
    }
    const auto answering = delegate();
    if (!answering || !answering->photoBrowserActionButtonPressedForPhotoAtIndex(this, currentPageIndex_)) {
        // The click handler tells the buttons apart by index alone, so a title added or moved here
        // must be matched in ShareAction.
        auto sheet = std::make_shared<UIActionSheet>(
            std::nullopt, static_cast<UIActionSheetDelegate*>(this), NSLocalizedString("GLOBAL_CANCEL"), std::nullopt,
            std::vector<std::string>{NSLocalizedString("PHOTO_BROWSER_SAVE_TO_ALBUM"),
                                     NSLocalizedString("PHOTO_BROWSER_SEND_MAIL"),
                                     NSLocalizedString("PHOTO_BROWSER_SEND_TO_CHAT")});
        sheet->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SHARE"));
        sheet->showInView(view());
        // Held weakly: once the sheet is destroyed, shareSheet() gives null instead of a stale
        // pointer.
        shareSheet_ = sheet;
        // Fires once, two seconds after the sheet opens. The sheet is looked up again at that
        // moment, so one that has closed by then brings up no overlay.
        progressHUDTimer_ = Timer::scheduled(kShareOverlayDelay, false, [this] {
            if (shareSheet()) {
                showProgressHUD();
            }
        });
    }
    setControlsHidden(false, true, true);
}

// Gives null for a sheet that is gone and also for one that still exists but is no longer visible.
UIActionSheet* PBPhotoBrowser::shareSheet() const {
    const auto sheet = shareSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

// The timer goes first, so the overlay cannot come up after the choice. This cleanup runs for
// every button; an index outside the three actions, such as cancel, then does nothing more.
void PBPhotoBrowser::actionSheetClickedButtonAtIndex(UIActionSheet* /*actionSheet*/, std::size_t buttonIndex) {
    progressHUDTimer_.reset();
    hideControlsAfterDelay();
    hideProgressHUD();
    switch (buttonIndex) {
        case static_cast<std::size_t>(ShareAction::SaveToAlbum):
            saveCurrentPhotoToAlbum();
            break;
        case static_cast<std::size_t>(ShareAction::SendByMail):
            sendCurrentPhotoByMail();
            break;
        case static_cast<std::size_t>(ShareAction::SendToChat):
            sendCurrentPhotoToChat();
            break;
        default:
            break;
    }
}

// The full-size picture when the delegate knows where it is, else the photo's own.
void PBPhotoBrowser::saveCurrentPhotoToAlbum() {
    const std::shared_ptr<PBPhoto> photo = photoAtIndex(currentPageIndex_);
    if (!photo) {
        return;
    }
    const auto answering = delegate();
    const std::optional<std::string> origin =
        answering ? answering->photoBrowserOriginImageAddressPhotoAtIndex(this, currentPageIndex_) : std::nullopt;
    // The full-size address is the service's, so only a web one is taken; a photo without a
    // source gives the picture at hand.
    std::string address = photo->source() == PBPhoto::Source::None ? std::string() : photo->address();
    // With no answer, or one that is not a web address, the photo's own address stays in use.
    if (origin && PBPhoto::isWebAddress(*origin)) {
        address = *origin;
    }
    // Made at the first save and kept as a member for later ones, as the result comes back through
    // a callback.
    if (!albumSaver_) {
        albumSaver_ = std::make_unique<PBPhotoAlbumSaver>();
    }
    albumSaver_->save(address, photo->underlyingImage(), [](bool saved) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString(saved ? "PHOTO_BROWSER_SAVED" : "PHOTO_BROWSER_SAVE_FAILED"));
    });
}

void PBPhotoBrowser::sendCurrentPhotoByMail() {
    const std::shared_ptr<PBPhoto> photo = photoAtIndex(currentPageIndex_);
    if (!photo || !photo->underlyingImage()) {
        return;
    }
    MailService& mail = MailService::sharedInstance();
    // Asked before the picture is encoded, so a device without mail gets the alert and no JPEG
    // work is done.
    if (!mail.canSendMail()) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PHOTO_BROWSER_NO_MAIL"));
        return;
    }
    // The picture is encoded afresh, so the attachment is a JPEG whatever format the photo came
    // in.
    MailService::Attachment picture{
        .data = ImageCodec::encodeJPEG(photo->underlyingImage()->uprightBitmap(), kJPEGQuality),
        .mimeType = "image/jpeg",
        .fileName = "photo.jpeg",
    };
    mail.sendMail(MailService::Mail{.subject = photo->caption(), .body = photo->caption(), .attachments = {picture}});
}

// The chats are the opener's: the browser only says which photo.
void PBPhotoBrowser::sendCurrentPhotoToChat() {
    const auto answering = delegate();
    // Only the photo has to exist here; its picture may still be loading.
    if (answering && photoAtIndex(currentPageIndex_)) {
        answering->photoBrowserSendPhotoToChatAtIndex(this, currentPageIndex_);
    }
}

// The overlay keeps the navigation bar from taking touches while it shows.
void PBPhotoBrowser::showProgressHUD() {
    if (!progressHUD_) {
        progressHUD_ = std::make_shared<ProgressHUD>(view()->bounds());
        // The hidden overlay stays in the view tree, so it is added once and later calls just show
        // it again.
        progressHUD_->removeFromSuperViewOnHide = false;
        progressHUD_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_LOADING"));
        view()->addSubview(progressHUD_);
    }
    progressHUD_->mode = ProgressHUDMode::Indeterminate;
    progressHUD_->show(true);
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setUserInteractionEnabled(false);
    }
}

void PBPhotoBrowser::hideProgressHUD() {
    // No overlay yet means showProgressHUD never ran, so the navigation bar was not disabled there
    // and needs no restoring.
    if (!progressHUD_) {
        return;
    }
    progressHUD_->hide(true);
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setUserInteractionEnabled(true);
    }
}

}  // namespace quelto
