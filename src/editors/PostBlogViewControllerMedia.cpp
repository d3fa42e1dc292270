// The blog editor's pictures, voice clip and rows under them.

#include "editors/PostBlogViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "editors/PermissionViewController.h"
#include "editors/PickerImageView.h"
#include "editors/QVMultiImageChooser.h"
#include "editors/QVPostPreparation.h"
#include "foundation/LocalizedStringTable.h"
#include "media/AudioManager.h"
#include "media/QVAudioCard.h"
#include "media/QVMediaFile.h"
#include "media/QVRecordHold.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "ui/MGLine.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"
#include "ui/UISwitch.h"

namespace quelto {

namespace {

constexpr UIColor kBlogRowTextGrey = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kBlogSwitchOrange = UIColor::fromRGB(241, 122, 93);
constexpr double kBlogRowInset = 10;
constexpr double kBlogRowBorder = 0.5;
constexpr double kBlogRemoveSide = 30;
// Width kept free beside the audio card; it has to exceed the 30-point remove button.
constexpr double kBlogAudioCardGap = 50;

}  // namespace

// Pictures.

void PostBlogViewController::setupPickView() {
    // One picture cell is a fifth of the width after 20 points of gaps. On a 320-point scroll view
    // the width is 300, so the cell is 56 and the grid starts at 66 plus the tip height. The y of
    // 0 is provisional until updateUI stacks the rows.
    const double width = scrollView()->frame().size.width - 2 * kBlogRowInset;
    pickView_ = std::make_shared<PickerImageView>(
        CGRectMake(kBlogRowInset, 0, width, (width - 20) / 5 + 10 + PickerImageView::kTipHeight));
    pickView_->setAtom(atomForPublish());
    pickView_->setAddHandle([this] { addImageAction(); });
    pickView_->setFrameHandle([this] {
        // The grid can report a frame before setupAudioBox has run, for instance from the updateUI
        // call at the end of this method. Restacking then would dereference a missing audio row,
        // so the report is ignored; setupUI stacks everything once at its end.
        if (audioBox_) {
            updateUI(true);
        }
    });
    scrollView()->addSubview(pickView_);
    pickView_->updateUI();
}

void PostBlogViewController::refreshPictures() {
    // The atom is handed over again each time, so the grid also follows when the editor's post has
    // been replaced.
    pickView_->setAtom(atomForPublish());
    pickView_->updateUI();
}

void PostBlogViewController::addImageAction() {
    // Made on first use and kept for later taps. That works because the chooser is given a
    // function for the free places, not a number: with seven pictures in the post it answers 2,
    // and after one is removed it answers 3.
    if (!imageChooser_) {
        imageChooser_ = std::make_shared<QVMultiImageChooser>(
            *this,
            [this] {
                const std::size_t pictures = atomForPublish()->getMultiImagesAtom().size();
                return kMaxPictures - std::min(pictures, kMaxPictures);
            },
            [this](const std::vector<QVChooseImage::PickedItem>& items) { insertImageToPublishAtom(items); });
    }
    imageChooser_->showChooseActionSheet();
}

void PostBlogViewController::insertImageToPublishAtom(const std::vector<QVChooseImage::PickedItem>& items) {
    QVPublishAtom& post = *atomForPublish();
    // Never past nine, whatever a picker hands over.
    const std::size_t room = kMaxPictures - std::min(post.getMultiImagesAtom().size(), kMaxPictures);
    // Takes the first items that fit and drops the rest: with seven pictures there and five handed
    // over, room is 2 and the first two are added. A full post gives room 0 and an empty list. The
    // min above keeps the unsigned subtraction from wrapping should the post ever hold more than
    // nine.
    const std::vector<QVChooseImage::PickedItem> taken(items.begin(), items.begin() + std::min(room, items.size()));
    QVChooseImage::generateMediaFiles(QVChooseImage::mediaFilesFromItems(taken, post.sendOriginFile.value_or(false)),
                                      post);
    refreshPictures();
}

// The voice clip.

void PostBlogViewController::setupRecordButton() {
    const CGSize size = view()->frame().size;
    recordBtn_ = std::make_shared<QVBtn>(CGRectMake(0, size.height - kRecordButtonHeight, size.width, kRecordButtonHeight));
    recordBtn_->setTopImageBottomText();
    recordBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    recordBtn_->setUniqueTextColor(UIColor::lightGrayColor());
    recordBtn_->setImage(UIImage::imageNamed("btn_publish_voice_normal"), UIControlStateNormal);
    recordBtn_->setImage(UIImage::imageNamed("btn_publish_voice_pressed"), UIControlStateHighlighted);
    recordBtn_->setUniqueText(NSLocalizedString("RECORD_COMMENT_AUDIO_BTN_NORMAL"));
    // These five events carry the whole gesture: the press starts a hold, leaving and re-entering
    // the button tell the hold where the finger is, and either release ends it.
    recordBtn_->addTarget(this, &PostBlogViewController::recordButtonTouchDown, UIControlEventTouchDown);
    recordBtn_->addTarget(this, &PostBlogViewController::recordDragOutside, UIControlEventTouchDragExit);
    recordBtn_->addTarget(this, &PostBlogViewController::recordDragInside, UIControlEventTouchDragEnter);
    recordBtn_->addTarget(this, &PostBlogViewController::recordButtonTouchUpInside, UIControlEventTouchUpInside);
    recordBtn_->addTarget(this, &PostBlogViewController::recordButtonTouchUpOutside, UIControlEventTouchUpOutside);
    view()->addSubview(recordBtn_);
}

void PostBlogViewController::setRecordLook(const char* titleKey, const char* imageName) {
    recordBtn_->setUniqueText(NSLocalizedString(titleKey));
    recordBtn_->setUniqueImage(UIImage::imageNamed(imageName));
}

// Starts a new hold, which replaces any earlier one. The hold reports back in two ways: a finished
// file goes to insertAudioMediaFile, and the second callback runs the same path as lifting the
// finger, so the button returns to its normal look without a touch event.
void PostBlogViewController::recordButtonTouchDown() {
    // Tested before anything changes, so without permission the button keeps its normal look and
    // no recording begins.
    if (!QVUtils::haveMicrophonePermission()) {
        QVUtils::showAlert(NSLocalizedString("Permission_Microphone"), "");
        return;
    }
    setRecordLook("RECORD_COMMENT_AUDIO_BTN_PRESS", "btn_publish_voice_pressed");
    recordHold_ = std::make_shared<QVRecordHold>(
        kRecordLimitSeconds, [this](const std::string& path) { insertAudioMediaFile(path); },
        [this] { recordButtonTouchUpInside(); });
    recordHold_->begin();
}

void PostBlogViewController::recordDragOutside() {
    // The label changes to the cancel text while the finger is off the button; recordDragInside
    // changes it back. The hold is told as well, because it alone decides what becomes of the
    // recording.
    setRecordLook("RECORD_COMMENT_AUDIO_BTN_CANCEL", "btn_publish_voice_pressed");
    if (recordHold_) {
        recordHold_->fingerLeft();
    }
}

void PostBlogViewController::recordDragInside() {
    setRecordLook("RECORD_COMMENT_AUDIO_BTN_PRESS", "btn_publish_voice_pressed");
    if (recordHold_) {
        recordHold_->fingerReturned();
    }
}

void PostBlogViewController::recordButtonTouchUpInside() { finishRecordTouch(); }

void PostBlogViewController::recordButtonTouchUpOutside() { finishRecordTouch(); }

// Both releases end here in the same way. Whether the recording is kept depends on what fingerLeft
// and fingerReturned last told the hold, not on which release event came.
void PostBlogViewController::finishRecordTouch() {
    setRecordLook("RECORD_COMMENT_AUDIO_BTN_NORMAL", "btn_publish_voice_normal");
    // There is no hold when permission was refused on the first press, yet the release still
    // arrives here.
    if (recordHold_) {
        recordHold_->end();
    }
}

// The overlay belongs to the hold, so the result is null before the first recording and must not
// be kept past the hold's life.
ProgressHUD* PostBlogViewController::recordProgressHUD() const {
    return recordHold_ ? recordHold_->recordProgressHUD() : nullptr;
}

QVAudioHUD* PostBlogViewController::audioHUDView() const { return recordHold_ ? recordHold_->audioHUDView() : nullptr; }

bool PostBlogViewController::needSendFile() const { return recordHold_ && recordHold_->needSendFile(); }

// The order matters: the card reads the clip from the post, so the clip is attached first, and
// setupAudioCard unhides the row, so that updateUI then makes room for it.
void PostBlogViewController::insertAudioMediaFile(const std::string& path) {
    QVPostPreparation::attachVoiceClip(*atomForPublish(), QVMediaFile::generateAudioMediaFile(path));
    setupAudioCard();
    updateUI(true);
}

void PostBlogViewController::removeAudioMediaFile() {
    // Without a clip there is nothing to undo, so playback and layout are left alone.
    if (!atomForPublish()->getSingleAudioAtom()) {
        return;
    }
    // Playback stops before the clip leaves the post, so a removed clip does not go on sounding.
    AudioManager::sharedInstance().stopAudio();
    QVPostPreparation::removeVoiceClip(*atomForPublish());
    // Hidden before restacking, because updateUI skips the row only when it is already hidden; the
    // row below then slides up by 55 points, the row's 50 and its gap of 5.
    audioBox_->setHidden(true);
    updateUI(true);
}

void PostBlogViewController::setupAudioBox() {
    audioBox_ = makeRow(CGRectMake(0, 0, scrollView()->frame().size.width, kRowHeight), kBlogRowBorder);
    audioBox_->setLeftPadding(kBlogRowInset);
    audioBox_->setRightPadding(kBlogRowInset);
    // The row exists from the start but stays hidden, and so takes no space, until setupAudioCard
    // fills it.
    audioBox_->setHidden(true);
}

// Builds a new card and remove button each time and swaps them into the existing row, so a second
// clip shows its own card. The post must already hold the clip. The row is unhidden here but not
// placed; the caller has to run updateUI.
void PostBlogViewController::setupAudioCard() {
    const double width = scrollView()->frame().size.width;
    audioCard_ = std::make_shared<QVAudioCard>(CGRectMake(0, 0, width - kBlogAudioCardGap, kRowHeight));
    audioCard_->setLeftPadding(kBlogRowInset);
    audioCard_->update(atomForPublish());
    removeAudioBtn_ = std::make_shared<QVBtn>(CGRectMake(0, 0, kBlogRemoveSide, kBlogRemoveSide));
    removeAudioBtn_->setImage(UIImage::imageNamed("icon_remove_user_normal"), UIControlStateNormal);
    removeAudioBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
    removeAudioBtn_->setImage(UIImage::imageNamed("icon_remove_user_normal"), UIControlStateHighlighted);
    // Insets of 5 on each side leave a 20-point picture inside a 30-point touch area.
    removeAudioBtn_->setImageEdgeInsets(UIEdgeInsetsMake(5, 5, 5, 5));
    removeAudioBtn_->addTarget(this, &PostBlogViewController::removeAudioMediaFile, UIControlEventTouchUpInside);
    audioBox_->setLeftItems({audioCard_});
    audioBox_->setRightItems({removeAudioBtn_});
    audioBox_->setHidden(false);
    audioBox_->setNeedsLayout();
}

// The rows under the clip.

std::shared_ptr<MGLine> PostBlogViewController::makeRow(CGRect frame, double borderHeight) {
    // Gives the rows under the grid one look and adds them to the scroll view, which must exist by
    // then. The callers pass a y of 0, as updateUI sets the real one.
    auto row = std::make_shared<MGLine>(frame.size);
    row->setFrame(frame);
    row->setTopBorder(QVColors::kLightGrey, borderHeight);
    row->setBottomBorder(QVColors::kLightGrey, borderHeight);
    row->setFont(UIFont::systemFontOfSize(15));
    row->setRightFont(UIFont::systemFontOfSize(14));
    row->setTextColor(kBlogRowTextGrey);
    row->setRightTextColor(kBlogRowTextGrey);
    scrollView()->addSubview(row);
    return row;
}

void PostBlogViewController::setupPermissionBox() {
    permissionBox_ = makeRow(CGRectMake(0, 0, scrollView()->frame().size.width, kRowHeight), kBlogRowBorder);
    permissionBox_->setLeftPadding(kBlogRowInset);
    permissionBox_->setRightPadding(kBlogRowInset);
    permissionBox_->setLeftItems({NSLocalizedString("POST_PERMISSION")});
    permissionBox_->setMiddleItemsAlignment(MGLine::MiddleAlignment::Right);
    permissionBox_->setMiddleFont(UIFont::systemFontOfSize(14));
    permissionBox_->setMiddleTextColor(UIColor::darkGrayColor());
    // The text is worked out from the post as it is now; updateDraft and the chooser's answer each
    // set it again.
    permissionBox_->setMiddleItems({QVContactsManager::sharedInstance().getPermissionString(*atomForPublish())});
    auto next = std::make_shared<UIImageView>(CGRectMake(0, 0, kBlogRemoveSide, kBlogRemoveSide));
    next->setImage(UIImage::imageNamed("btn_next"));
    next->setContentMode(UIViewContentMode::ScaleAspectFit);
    permissionBox_->setRightItems({next});
    permissionBox_->setOnTap([this] { permissionAction(); });
}

void PostBlogViewController::permissionAction() {
    auto chooser = std::make_shared<PermissionViewController>();
    chooser->setSelectGroupArray(atomForPublish()->for_groups.value_or(std::vector<std::shared_ptr<QVGroup>>{}));
    // The handler holds the post and the row weakly, so an open chooser keeps neither alive, and
    // it does not touch the editor at all. If either is gone, the choice is dropped.
    chooser->setResultHandle([weak = std::weak_ptr(atomForPublish()), row = std::weak_ptr(permissionBox_)](
                                 const std::vector<std::shared_ptr<QVGroup>>& groups) {
        const auto post = weak.lock();
        const auto line = row.lock();
        if (!post || !line) {
            return;
        }
        // Stored before the text is built, since getPermissionString reads the groups from the
        // post.
        post->for_groups = groups;
        line->setMiddleItems({QVContactsManager::sharedInstance().getPermissionString(*post)});
        line->setNeedsLayout();
    });
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

// The switch starts off, also for a draft that had it on; only a change sets the flag.
void PostBlogViewController::setupJoinedVisableBox() {
    joinedVisableBox_ = makeRow(CGRectMake(0, 0, scrollView()->frame().size.width, kRowHeight), kBlogRowBorder);
    joinedVisableBox_->setLeftPadding(kBlogRowInset);
    joinedVisableBox_->setRightPadding(kBlogRowInset);
    joinedVisableBox_->setLeftItems({NSLocalizedString("POST_JOINED_VISABLE")});
    joinedVisableSwitch_ = std::make_shared<UISwitch>();
    joinedVisableSwitch_->setOnTintColor(kBlogSwitchOrange);
    // Listens for value changes, so allow_joiner stays as it was in the post until the user moves
    // the switch.
    joinedVisableSwitch_->addTarget(this, &PostBlogViewController::visableStateChanged, UIControlEventValueChanged);
    joinedVisableBox_->setRightItems({joinedVisableSwitch_});
}

void PostBlogViewController::visableStateChanged(UISwitch* sender) { atomForPublish()->allow_joiner = sender->isOn(); }

}  // namespace quelto
