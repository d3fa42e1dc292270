/*
 * Builds the share popup, reacts to its buttons and keyboard, and carries a confirmed share into a
 * chat. setPublish or setGroup stores the object and calls setupUI, which lays out the card from
 * top to bottom and slides it in. sendAction writes the typed text onto the shared object and
 * calls the send callback; in the showWaitingShare path that leads to sendShare, which reads the
 * text back from the same object. What waits in a conversation is read and cleared on the chat
 * queue.
 */
#include "chat/ShareToMessageView.h"

#include <algorithm>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kShareText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kShareCard = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kShareDarkGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);
constexpr UIColor kShareLightGrey = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
constexpr UIColor kShareSend = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kShareSendPressed = UIColor::fromRGB(239, 102, 72);
constexpr double kShareMargin = 20;
constexpr double kPreviewHeight = 50;
constexpr double kButtonsHeight = 50;
// Height bound for measuring text, so large that in practice only the width decides the result.
constexpr double kLargeMeasure = 100000;

// White space and line breaks taken off both ends; an empty text stays empty.
std::string trimmedLeaveMessage(const std::string& text) {
    constexpr const char* kBlank = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlank);
    // The length runs from the first to the last kept character: for "  hi " first is 2 and last
    // is 3, so 3 - 2 + 1 = 2 characters stay. The npos test has to come first, because substr
    // throws when the start lies beyond the end.
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool reportsPhone() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone;
}

}  // namespace

// --- What is shared ---

void ShareToMessageView::setPublish(std::shared_ptr<QVPublishAtom> post) {
    atom_ = std::move(post);
    setupUI();
}

void ShareToMessageView::setGroup(std::shared_ptr<QVGroup> group) {
    group_ = std::move(group);
    // Set before setupUI, because the title, text and picture are chosen by this flag while the
    // card is built.
    isGroupShare_ = true;
    setupUI();
}

std::string ShareToMessageView::getTitle() const {
    if (isGroupShare_) {
        return group_ ? NSLocalizedString("SHARE_TYPE_GROUP") + " " + group_->group_name.get().value_or("") : "";
    }
    if (!atom_) {
        return "";
    }
    // The type is a set of bits tested in order, so a post with both the activity and the vote bit
    // is titled as an activity. Text, picture and voice posts show just the name of their kind,
    // and a type with none of these bits gives an empty title.
    const std::int32_t kind = atom_->getAtomType();
    if (kind & QVPublishAtom::kAtomActivity) {
        return NSLocalizedString("SHARE_TYPE_ACTIVITY") + " " + atom_->title.value_or("");
    }
    if (kind & QVPublishAtom::kAtomVote) {
        return NSLocalizedString("SHARE_TYPE_VOTE") + " " + atom_->title.value_or("");
    }
    if (kind & (QVPublishAtom::kAtomText | QVPublishAtom::kAtomPicture | QVPublishAtom::kAtomVoice)) {
        return NSLocalizedString("SHARE_TYPE_BLOG");
    }
    return "";
}

std::string ShareToMessageView::getContent() const {
    if (isGroupShare_) {
        return group_ ? group_->group_description.get().value_or("") : "";
    }
    return atom_ ? atom_->text_content.value_or("") : "";
}

// --- Building ---

void ShareToMessageView::setupUI() {
    const CGSize size = frame().size;
    const double width = size.width - 2 * kShareMargin;
    dimmingView_ = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), this);
    dimmingView_->setBackgroundColor(UIColor::fromRGB(50, 50, 50).colorWithAlphaComponent(0.5));
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, dimmingView_.get());

    // The card starts with no height at the bottom edge. setupContainView needs only its width and
    // returns the height for the final frame, so it must run before the resting place is worked
    // out.
    containView_ = QVUtils::insertView(CGRectMake(kShareMargin, size.height, width, 0), this);
    containView_->setBackgroundColor(kShareCard);
    containView_->layer().cornerRadius = 5;
    containView_->setClipsToBounds(true);
    const double height = setupContainView(8);

    // A card 239 high in a popup 667 high rests at (667 - 239) / 2 = 214. The value is kept
    // because the card returns to it when editing ends.
    defaultContainViewTop_ = (size.height - height) / 2;
    UIView::animateWithDuration(kSlideSeconds, [this, width, height] {
        containView_->setFrame(CGRectMake(kShareMargin, defaultContainViewTop_, width, height));
    });
}

double ShareToMessageView::setupContainView(double y) {
    const double width = containView_->frame().size.width;
    const double inner = width - 2 * kShareMargin;
    const CGSize measure = CGSizeMake(inner, kLargeMeasure);

    const UIFont titleFont = UIFont::boldSystemFontOfSize(15);
    // A single space measures one line, so the title is capped at two: one that needs three lines
    // of 18 gets 36, not 54.
    const double twoLines = 2 * QVUtils::computeTextSize(" ", titleFont, measure).height;
    const std::string title = getTitle();
    const double titleHeight = std::min(QVUtils::computeTextSize(title, titleFont, measure).height, twoLines);
    titleLable_ = QVUtils::insertLabel(CGRectMake(kShareMargin, y, inner, titleHeight + 12), title, containView_.get());
    titleLable_->setFont(titleFont);
    titleLable_->setTextColor(kShareText);
    titleLable_->setNumberOfLines(0);
    y += titleHeight + 12;

    setupPreview(CGRectMake(kShareMargin, y + 6, inner, kPreviewHeight));
    y += kPreviewHeight + 12;

    const UIFont sourceFont = UIFont::systemFontOfSize(14);
    const std::string source = NSLocalizedString("SHARE_FROM_WHERE");
    const double sourceHeight = QVUtils::computeTextSize(source, sourceFont, measure).height;
    auto sourceLabel = QVUtils::insertLabel(CGRectMake(kShareMargin, y, inner, sourceHeight + 12), source,
                                            containView_.get());
    sourceLabel->setFont(sourceFont);
    sourceLabel->setTextColor(kShareDarkGrey);
    sourceLabel->setNumberOfLines(0);
    y += sourceHeight + 12;

    messageTextField_ = QVUtils::insertTextField(CGRectMake(kShareMargin, y + 6, inner, 40), "",
                                                 NSLocalizedString("SHARE_LEAVE_MESSAGE"), containView_.get());
    messageTextField_->setFont(UIFont::systemFontOfSize(14));
    messageTextField_->setReturnKeyType(UIReturnKeyType::Done);
    messageTextField_->setDelegate(this);
    // Typing is followed through a control event, since textFieldDidChange is not one of the
    // delegate's overrides.
    messageTextField_->addTarget(
        this, [this](UIControl*) { textFieldDidChange(messageTextField_.get()); }, UIControlEventEditingChanged);
    y += 52 + 8;

    setupOperationView(y);
    return y + kButtonsHeight;
}

void ShareToMessageView::setupPreview(CGRect frame) {
    auto box = QVUtils::insertView(frame, containView_.get());
    const double width = frame.size.width;
    const auto logo = UIImage::imageNamed("logo_quelto_square");
    auto picture = QVUtils::insertImgView(CGRectMake(0, 0, kPreviewHeight, kPreviewHeight), logo, box.get());
    std::shared_ptr<QVMediaFile> voice;
    if (isGroupShare_ && group_) {
        picture->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(group_->icon_url.get()), logo);
    } else if (atom_) {
        // The first picture stands for the whole post. With no pictures, or a null first entry,
        // the logo set above stays.
        const auto pictures = atom_->getMultiImagesAtom();
        if (!pictures.empty() && pictures.front()) {
            picture->setImageFromURL(pictures.front()->url, logo);
        }
        voice = atom_->getSingleAudioAtom();
    }
    const std::string content = getContent();
    if (!content.empty()) {
        // Text and voice split the 50 pt box into two halves of 25; text alone gets the full
        // height.
        contentLable_ = QVUtils::insertLabel(CGRectMake(70, 0, width - 70, voice ? 25 : kPreviewHeight), content,
                                             box.get());
        contentLable_->setFont(UIFont::systemFontOfSize(15));
        contentLable_->setTextColor(kShareText);
        contentLable_->setNumberOfLines(0);
    }
    if (voice) {
        // Without text the 25 pt voice row starts at (50 - 25) / 2 = 12.5, which puts it in the
        // middle of the box.
        insertAudioView(CGRectMake(70, content.empty() ? 12.5 : 25, width - 70, 25), box.get());
        const std::int64_t duration = voice->duration.value_or(0);
        // The label is looked up by type, so this relies on insertAudioView having just created
        // it. A second UILabel added to that view could be found in its place. A missing duration
        // counts as 0.
        audioView_->findViewOfType<UILabel>()->setText(QVUtils::changeSecondsToMinute(duration));
    }
}

// In a row 25 high the icon is 25 - 6 = 19 square, with 3 above and below. The label starts at 22,
// 3 past the icon, and is narrower than the row by 19 + 3 = 22, so it ends at the row's right
// edge. Its text is left for the caller.
void ShareToMessageView::insertAudioView(CGRect frame, UIView* view) {
    const double side = frame.size.height - 6;
    audioView_ = QVUtils::insertView(frame, view);
    QVUtils::insertImgView(CGRectMake(0, 3, side, side),
                           QVUtils::resizeImage(UIImage::imageNamed("audio_play_btn_default"), CGSizeMake(side, side)),
                           audioView_.get());
    auto length = QVUtils::insertLabel(CGRectMake(frame.size.height - 3, 0, frame.size.width - side - 3, frame.size.height),
                                       "", audioView_.get());
    length->setFont(UIFont::systemFontOfSize(14));
    length->setTextColor(kShareText);
}

void ShareToMessageView::setupOperationView(double y) {
    const double width = containView_->frame().size.width;
    auto row = QVUtils::insertView(CGRectMake(0, y, width, kButtonsHeight), containView_.get());
    row->layer().borderWidth = 0.5;
    row->layer().borderColor = kShareLightGrey;
    // Each entry ties a button's text key, place and colours to the method it runs and the member
    // that keeps it, so one loop builds both halves of the row.
    const struct {
        const char* key;
        double x;
        UIColor normal;
        UIColor pressed;
        void (ShareToMessageView::*action)();
        UIButton* ShareToMessageView::*field;
    } buttons[] = {
        {"GLOBAL_CANCEL", 0, kShareText, kShareDarkGrey, &ShareToMessageView::cancelAction,
         &ShareToMessageView::cancelButton_},
        {"GLOBAL_SEND", width / 2, kShareSend, kShareSendPressed, &ShareToMessageView::sendAction,
         &ShareToMessageView::sendButton_},
    };
    for (const auto& spec : buttons) {
        auto button = QVUtils::insertTextBtn(CGRectMake(spec.x, 0, width / 2, kButtonsHeight),
                                             NSLocalizedString(spec.key), row.get());
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->setTitleColor(spec.normal, UIControlStateNormal);
        button->setTitleColor(spec.pressed, UIControlStateHighlighted);
        button->addTarget(this, spec.action, UIControlEventTouchUpInside);
        // A plain pointer: the local shared pointer ends with this pass, so the member is valid
        // only as long as the row keeps the button.
        this->*spec.field = button.get();
    }
    QVUtils::insertSPLine(CGRectMake(width / 2, 0, 0.5, kButtonsHeight), kShareLightGrey, row.get());
}

// --- Answers ---

void ShareToMessageView::sendAction() {
    if (sendBlock_) {
        // The text must be on the shared object before the callback runs, because sendShare takes
        // it from there. An empty field is stored too, replacing a message left by an earlier
        // share. With no send callback nothing is stored.
        std::string message = trimmedLeaveMessage(messageTextField_ ? messageTextField_->text() : "");
        if (isGroupShare_ && group_) {
            group_->leaveForwardMessage = std::move(message);
        } else if (atom_) {
            atom_->leaveForwardMessage = std::move(message);
        }
        sendBlock_();
    }
    closeView();
}

void ShareToMessageView::cancelAction() {
    if (cancelBlock_) {
        cancelBlock_();
    }
    closeView();
}

void ShareToMessageView::tapAction() {
    // With the keyboard up a tap only ends editing, so a user who wants to put the keyboard away
    // doesn't lose the share; cancelling then takes another tap.
    if (GlobalData::sharedInstance().keyboardIsVisible()) {
        messageTextField_->resignFirstResponder();
        return;
    }
    cancelAction();
}

// Runs after the callback has returned, so clearing the blocks doesn't destroy one that is still
// running. Another tap on Send during the slide finds no callback and can't send the share twice.
void ShareToMessageView::closeView() {
    // The callbacks may hold what this popup shares; they are done.
    sendBlock_ = nullptr;
    cancelBlock_ = nullptr;
    // The completion holds the popup weakly, so the animation doesn't keep it alive through this
    // block. It ignores the finished flag, so an interrupted slide still takes the popup off its
    // parent.
    std::weak_ptr<UIView> weak = weak_from_this();
    UIView::animateWithDuration(
        kSlideSeconds,
        [this] {
            CGRect card = containView_->frame();
            card.origin.y = frame().size.height;
            containView_->setFrame(card);
        },
        [weak](bool) {
            if (const auto self = weak.lock()) {
                self->removeFromSuperview();
            }
        });
}

// --- The message field ---

bool ShareToMessageView::textFieldShouldReturn(UITextField* textField) {
    // Giving up focus ends editing, and textFieldDidEndEditing then puts the card back at its
    // resting place.
    textField->resignFirstResponder();
    return true;
}

// The 667 and 736 test takes the longer side and so holds in both orientations, while the 568 test
// looks at the current height only. A card resting at 214 on a 667 high phone moves to 154; one
// resting at 164.5 on a 568 high phone moves to 74.5. Other screens use a fixed 20, whatever the
// card's height.
double ShareToMessageView::editingTop() const {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    const double longer = std::max(screen.width, screen.height);
    if (reportsPhone() && (longer == 667 || longer == 736)) {
        return defaultContainViewTop_ - 60;
    }
    if (reportsPhone() && screen.height == 568) {
        return defaultContainViewTop_ - 90;
    }
    return 20;
}

void ShareToMessageView::textFieldDidBeginEditing(UITextField*) {
    CGRect card = containView_->frame();
    card.origin.y = editingTop();
    containView_->setFrame(card);
}

void ShareToMessageView::textFieldDidEndEditing(UITextField*) {
    CGRect card = containView_->frame();
    card.origin.y = defaultContainViewTop_;
    containView_->setFrame(card);
}

void ShareToMessageView::textFieldDidChange(UITextField* textField) {
    QVUtils::limitTextFieldRemoveSpaces(kMessageLimit, textField);
}

// --- The chat's use ---

std::shared_ptr<ShareToMessageView> ShareToMessageView::showOver(UIView* host,
                                                              const std::shared_ptr<QVPublishAtom>& post,
                                                              const std::shared_ptr<QVGroup>& group, Block send,
                                                              Block cancel) {
    if (!host || (!post && !group)) {
        return nullptr;
    }
    const CGSize size = host->frame().size;
    // The popup has to be owned by a shared pointer: closeView relies on weak_from_this, which
    // would otherwise be empty, and the popup would stay on its host.
    auto popup = std::make_shared<ShareToMessageView>(CGRectMake(0, 0, size.width, size.height));
    popup->setSendBlock(std::move(send));
    popup->setCancelBlock(std::move(cancel));
    // When both are given the post wins and the group is ignored.
    post ? popup->setPublish(post) : popup->setGroup(group);
    host->addSubview(popup);
    return popup;
}

ShareToMessageView::WaitingShare ShareToMessageView::waitingShareIn(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return {};
    }
    // Both fields are read in one block on the chat queue, so a change made there can't fall
    // between the two reads. The block's result is returned from here, so the caller waits for it
    // and the captures by reference stay valid.
    return QVChatsManager::sharedInstance().onChatQueue([&] {
        const std::shared_ptr<QVPublishAtom> post = conversation->forwardPublishAtom;
        return WaitingShare{post, post ? nullptr : conversation->forwardGroup};
    });
}

void ShareToMessageView::clearWaitingShare(const std::shared_ptr<QVConversation>& conversation) {
    if (conversation) {
        QVChatsManager::sharedInstance().onChatQueue([&] {
            conversation->forwardPublishAtom.reset();
            conversation->forwardGroup.reset();
        });
    }
}

std::shared_ptr<ShareToMessageView> ShareToMessageView::showWaitingShare(
    const std::shared_ptr<QVConversation>& conversation, UIView* host, Block finished) {
    // Taken once and captured by the send callback, so Send sends what the popup showed even if
    // something else is attached to the conversation meanwhile.
    const WaitingShare waiting = waitingShareIn(conversation);
    // Sending comes first, then clearing, then the host's callback, so a host that looks at the
    // conversation in finished no longer sees this share waiting.
    const auto done = [conversation, finished](bool send, const WaitingShare& sent) {
        if (send) {
            sendShare(conversation, sent.post, sent.group);
        }
        clearWaitingShare(conversation);
        if (finished) {
            finished();
        }
    };
    // With nothing waiting, showOver returns null and finished does not run, so a host must not
    // count on it in that case.
    return showOver(
        host, waiting.post, waiting.group, [done, waiting] { done(true, waiting); },
        [done] { done(false, {}); });
}

void ShareToMessageView::sendShare(const std::shared_ptr<QVConversation>& conversation,
                                   const std::shared_ptr<QVPublishAtom>& post, const std::shared_ptr<QVGroup>& group) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // A null conversation gives no receiver, so the check below also guards the dereference of
    // conversation after it.
    const std::optional<std::int64_t> receiver = conversation ? chats.getConversationOutReceive(*conversation) : std::nullopt;
    if (!receiver || (!post && !group)) {
        return;
    }
    // The type is read on the chat queue like the conversation's other shared fields here; an
    // unset one counts as a single chat.
    const std::int32_t type =
        chats.onChatQueue([&] { return conversation->type.value_or(QVConversation::kSingleChat); });
    // The card is handed over before the text, so the message follows the thing it is about.
    chats.sendMessage(post ? QVMessage::generateOutPublishMessage(*post, *receiver, type)
                           : QVMessage::generateOutGroupMessage(*group, *receiver, type),
                      conversation);
    // Trimming serves only to test for an empty message; the text itself goes out as stored, which
    // sendAction has already trimmed.
    const std::string& message = post ? post->leaveForwardMessage : group->leaveForwardMessage;
    if (!trimmedLeaveMessage(message).empty()) {
        chats.sendMessage(QVMessage::generateOutTextMessage(message, *receiver, type), conversation);
    }
}

}  // namespace quelto
