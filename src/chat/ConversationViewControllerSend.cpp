// What the chat screen sends: text, voice, album and camera pictures, a post or group waiting to
// be shared into the chat, and forwards. The chat manager shows and stores each message before
// it returns; the screen only decides what is built and in which order.

#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVInputView.h"
#include "chat/QVMessage.h"
#include "chat/ShareToMessageView.h"
#include "core/ALAssetsHelper.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "people/ChooseContactsViewController.h"
#include "publishing/QVPublishAtom.h"
#include "ui/ActionSheet.h"
#include "ui/ActionSheetSection.h"
#include "ui/AssetsPickerController.h"
#include "ui/UIButton.h"
#include "ui/UIImagePickerController.h"

namespace quelto {

namespace {

constexpr UIColor kSheetButtonGrey = UIColor::fromRGB(242, 242, 242);
// Here the components are fractions of one, while its neighbours count from 0 to 255: 0.78 is
// about 199 on their scale.
constexpr UIColor kSheetButtonPressed = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
constexpr UIColor kSheetTitleGrey = UIColor::fromRGB(50, 50, 50);

// The order of the titles is what the answer is read by: chooseImageAction takes row 0 as the
// album and row 1 as the camera, and lets any other row just close the sheet. Reorder them in both
// places or in neither.
std::shared_ptr<ActionSheet> makePictureSourceSheet() {
    auto section = std::make_shared<ActionSheetSection>(
        std::string(), std::string(),
        std::vector<std::string>{NSLocalizedString("GLOBAL_ALBUM"), NSLocalizedString("GLOBAL_CAMERA"),
                                 NSLocalizedString("GLOBAL_CANCEL")});
    // Stops before index 2, so the cancel button keeps the look the section gave it.
    for (std::size_t i = 0; i < 2; ++i) {
        UIButton& button = *section->buttons()[i];
        button.setBackgroundImage(QVUtils::createImageFromColor(kSheetButtonGrey), UIControlStateNormal);
        button.setBackgroundImage(QVUtils::createImageFromColor(kSheetButtonPressed), UIControlStateHighlighted);
        button.setTitleColor(kSheetTitleGrey, UIControlStateNormal);
    }
    auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{section});
    // It shows no title; the screen reader still says what it is for.
    sheet->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_CHOOSE_PICTURE"));
    return sheet;
}

}  // namespace

// The common path of text, voice, album and camera messages. The build function runs right here,
// before this returns, so callers may capture their arguments by reference; only the finished
// messages travel on to the chat queue.
void ConversationViewController::sendBuilt(
    const std::function<std::vector<std::shared_ptr<QVMessage>>(std::int64_t to, std::int32_t type)>& build,
    bool clearDraft) {
    if (!conversation_) {
        return;
    }
    // Jumps without animation, so that checkTableViewInBottom already finds the list at its end
    // when the added messages make askRows look.
    tableViewScrollToBottomAnimated(false);
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // Without a receiver nothing is built or queued, and the draft stays as it was, since it is
    // cleaned only in the queued turn below.
    const std::optional<std::int64_t> receiver = chats.getConversationOutReceive(*conversation_);
    if (!receiver) {
        debugLog("a chat without a peer: nothing sent");
        return;
    }
    std::vector<std::shared_ptr<QVMessage>> messages = build(*receiver, conversationType_);
    // A message that could not be built arrives as null and must not reach sendMessage. The rest
    // keep their order: of three photos whose second gave null, the first and third are sent.
    std::erase(messages, nullptr);
    // In the chat queue's next turn, which the screen does not wait for: the rows show the
    // messages once it has stored them.
    chats.onChatQueueSoon([conversation = conversation_, messages = std::move(messages), clearDraft] {
        QVChatsManager& manager = QVChatsManager::sharedInstance();
        // The draft goes in the same turn as the messages and ahead of them, even if the list has
        // ended up empty.
        if (clearDraft) {
            manager.cleanDraftMessage(conversation);
        }
        for (const std::shared_ptr<QVMessage>& message : messages) {
            manager.sendMessage(message, conversation);
        }
    });
}

// Typed text is what the draft held, so this send asks for the draft to be cleaned too.
void ConversationViewController::sendText(const std::string& text) {
    sendBuilt(
        [&](std::int64_t to, std::int32_t type) {
            return std::vector{QVMessage::generateOutTextMessage(text, to, type)};
        },
        true);
}

void ConversationViewController::sendAudio(const std::string& path) {
    sendBuilt([&](std::int64_t to, std::int32_t type) {
        return std::vector{QVMessage::generateOutAudioMessage(path, to, type)};
    });
}

void ConversationViewController::sendPublishMessage(const std::shared_ptr<QVPublishAtom>& post) {
    if (post) {
        sendShare(post, nullptr);
    }
}

void ConversationViewController::sendGroupMessage(const std::shared_ptr<QVGroup>& group) {
    if (group) {
        sendShare(nullptr, group);
    }
}

// Does not go through sendBuilt: the message is made by ShareToMessageView inside the chat queue's
// turn. Callers pass one of the two and null for the other. The lambda copies both pointers, so
// what is shared lives until that turn even though endShareOffer empties offered_ right after the
// call.
void ConversationViewController::sendShare(const std::shared_ptr<QVPublishAtom>& post,
                                           const std::shared_ptr<QVGroup>& group) {
    tableViewScrollToBottomAnimated(false);
    QVChatsManager::sharedInstance().onChatQueueSoon([conversation = conversation_, post, group] {
        ShareToMessageView::sendShare(conversation, post, group);
    });
}

// --- Pictures ---

void ConversationViewController::chooseImageAction() {
    const std::shared_ptr<ActionSheet> sheet = makePictureSourceSheet();
    sheet->setButtonPressedBlock([weak = weakSelf()](ActionSheet* shown, NSIndexPath indexPath) {
        // Closed before anything else, so the sheet goes away for each button, and also when the
        // screen itself no longer exists.
        shown->dismissAnimated(true);
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        if (indexPath.row == 0) {
            self->chooseAlbumPhotos();
        } else if (indexPath.row == 1) {
            self->takeCameraPhoto();
        }
    });
    sheet->showInView(view(), true);
}

// The answer may come after the user has left, as the system may have to ask them first; the weak
// pointer keeps the pending question from holding the screen alive.
void ConversationViewController::chooseAlbumPhotos() {
    QVUtils::havePhotoPermission([weak = weakSelf()](bool granted) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!granted) {
            QVUtils::showAlert(NSLocalizedString("Permission_Photo"), "");
            return;
        }
        self->presentAlbumPicker();
    });
}

void ConversationViewController::presentAlbumPicker() {
    const std::shared_ptr<AssetsPickerController> picker = ALAssetsHelper::defaultAssetsPickerController();
    // The screen presents the picker, so it outlives it.
    picker->setDelegate(std::weak_ptr<AssetsPickerControllerDelegate>(weakSelf()));
    presentViewController(picker, true);
}

bool ConversationViewController::assetsPickerControllerShouldSelectAsset(AssetsPickerController* picker,
                                                                         const ALAsset&) {
    // Compares the count before this photo joins it: with a limit of 3, two selected gives yes and
    // three selected gives no.
    return picker->selectedAssets().size() < kMaxAlbumPhotos;
}

void ConversationViewController::assetsPickerControllerDidFinishPickingAssets(
    AssetsPickerController* picker, const std::vector<std::shared_ptr<ALAsset>>& assets) {
    picker->dismissViewControllerAnimated(false);
    sendAlbumPhotos(assets);
}

// One picture message per photo, in the order picked.
void ConversationViewController::sendAlbumPhotos(const std::vector<std::shared_ptr<ALAsset>>& assets) {
    sendBuilt([&](std::int64_t to, std::int32_t type) {
        std::vector<std::shared_ptr<QVMessage>> messages;
        for (const std::shared_ptr<ALAsset>& asset : assets) {
            // May add a null for a photo that gives no message; sendBuilt drops those.
            messages.push_back(QVMessage::generateOutImageMessage(asset, to, type));
        }
        return messages;
    });
    // The new pictures are not in the rows yet, so this only reaches the end of the present ones;
    // rowsArrived scrolls again when an added change brings them.
    tableViewScrollToBottomAnimated(false);
}

void ConversationViewController::takeCameraPhoto() {
    QVUtils::haveCameraPermission([weak = weakSelf()](bool granted) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!granted) {
            QVUtils::showAlert(NSLocalizedString("Permission_Camera"), "");
            return;
        }
        auto picker = std::make_shared<UIImagePickerController>();
        picker->setSourceType(UIImagePickerControllerSourceType::Camera);
        self->presentPicker(picker);
    });
}

void ConversationViewController::presentPicker(const std::shared_ptr<UIImagePickerController>& picker) {
    // A plain pointer on purpose: the picker holds both blocks, and a shared pointer inside them
    // would make it keep itself alive for good.
    UIImagePickerController* shown = picker.get();
    picker->setFinalizationBlock([weak = weakSelf(), shown](const UIImagePickerInfo& info) {
        // The picker closes whether or not the screen is still there; only storing the picture
        // needs the screen.
        shown->dismissViewControllerAnimated(false);
        if (const auto self = weak.lock()) {
            self->storePickedPicture(info.originalImage);
        }
    });
    picker->setCancellationBlock([shown] { shown->dismissViewControllerAnimated(true); });
    presentViewController(picker, true);
}

void ConversationViewController::storePickedPicture(const std::shared_ptr<UIImage>& picture) {
    // Checked before the waiting view is shown, because with no picture sendCameraFile would never
    // run to hide it.
    if (!picture) {
        return;
    }
    showWaittingView();
    // Reducing and writing the picture takes a while: off the main thread.
    DispatchQueue::global().async([weak = weakSelf(), picture] {
        // An empty result means the picture was not stored. It is still passed back to the main
        // thread, as sendCameraFile has to take the waiting view down in that case too.
        std::optional<std::string> stored = QVFileCache::sharedInstance().cacheImageFromCamera(picture);
        DispatchQueue::main().async([weak, stored = std::move(stored)] {
            if (const auto self = weak.lock(); self && !self->left_) {
                self->sendCameraFile(stored);
            }
        });
    });
}

void ConversationViewController::sendCameraFile(const std::optional<std::string>& path) {
    // Comes before the check of the path, so that success and failure both end the wait begun in
    // storePickedPicture.
    hideWaittingView();
    if (!path) {
        debugLog("the picture could not be stored: nothing sent");
        return;
    }
    sendBuilt([&](std::int64_t to, std::int32_t type) {
        return std::vector{QVMessage::generateOutImageFromLocalFileMessage(*path, to, type)};
    });
    tableViewScrollToBottomAnimated(false);
}

// --- Forwarding ---

void ConversationViewController::forwardMessage(const std::shared_ptr<QVMessage>& message) {
    if (message) {
        pushForwardChooser(message);
    }
}

// The picker sends the copies and broadcasts; forwardFinishAction then closes it.
void ConversationViewController::pushForwardChooser(const std::shared_ptr<QVMessage>& message) {
    auto picker = ChooseContactsViewController::forwardChooser(message);
    // Doubles as the mark that a forward from this screen is under way, which forwardFinishAction
    // tests. It is set before the push, which moves the local pointer away.
    forwardChooser_ = picker;
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(picker), true);
    }
}

void ConversationViewController::forwardFinishAction() {
    // With no chooser of its own open, the screen must not touch the navigation stack. Clearing
    // the pointer below also makes a repeated call do nothing.
    if (!forwardChooser_) {
        return;
    }
    forwardChooser_.reset();
    if (UINavigationController* navigation = navigationController()) {
        // Pops everything above this screen, not just the top one, so pages opened from the
        // chooser go with it.
        navigation->popToViewController(this, true);
    }
}

// --- Sharing a post or a group into the chat ---

void ConversationViewController::showFowardPublishView() {
    // Read in a turn of the chat queue, which the opening does not wait for; offered once read.
    QVChatsManager::sharedInstance().chatQueue().async([weak = weakSelf(), conversation = conversation_] {
        const ShareToMessageView::WaitingShare waiting = ShareToMessageView::waitingShareIn(conversation);
        // With nothing waiting, the usual opening of a chat ends here and never troubles the main
        // thread.
        if (!waiting.post && !waiting.group) {
            return;
        }
        DispatchQueue::main().async([weak, waiting] {
            if (const auto self = weak.lock(); self && !self->left_) {
                self->offerShare(waiting);
            }
        });
    });
}

// Opens an offer that endShareOffer must close: the flag lets one answer through, offered_ keeps
// what the popup shows, and the input view stops hearing its notifications until it is registered
// again.
void ConversationViewController::offerShare(const ShareToMessageView::WaitingShare& waiting) {
    offeringShare_ = true;
    offered_ = waiting;
    if (inputView_) {
        inputView_->unregisterNotifications();
    }
    presentShareConfirmation(waiting);
}

void ConversationViewController::presentShareConfirmation(const ShareToMessageView::WaitingShare& waiting) {
    // The popup is the view's child, so its answers may reach the screen directly.
    sharePopup_ = ShareToMessageView::showOver(
        view(), waiting.post, waiting.group, [this] { shareConfirmed(); }, [this] { shareCancelled(); });
}

void ConversationViewController::shareConfirmed() {
    // The first answer lowers the flag through endShareOffer, so a second tap on the popup cannot
    // send the share twice.
    if (!offeringShare_) {
        return;
    }
    // What was offered, as the chat queue read it for the offer.
    if (offered_.post) {
        // A post goes before a group: if both were waiting, only the post is sent, and the
        // clearing below is asked for all the same.
        sendPublishMessage(offered_.post);
    } else if (offered_.group) {
        sendGroupMessage(offered_.group);
    }
    endShareOffer();
}

// Declining also clears the waiting share, just as confirming does, but sends nothing.
void ConversationViewController::shareCancelled() {
    if (offeringShare_) {
        endShareOffer();
    }
}

void ConversationViewController::endShareOffer() {
    offeringShare_ = false;
    offered_ = {};
    // Asked for after any send of the share has been queued. The lambda holds the conversation
    // itself and not the screen, so the clearing does not depend on the chat staying open.
    QVChatsManager::sharedInstance().onChatQueueSoon(
        [conversation = conversation_] { ShareToMessageView::clearWaitingShare(conversation); });
    // Undoes the unregistering in offerShare; without it the input view would stay deaf to its
    // notifications after the popup.
    if (inputView_) {
        inputView_->registerNotifications();
    }
}

}  // namespace quelto
