/*
 * Builds one row of controls and shows a different subset of them for each pairing of bar type and
 * state. The setters store the type or state and switch the hidden flags, and text edits come back
 * through the GrowingTextView delegate calls, which refresh the send and plus buttons. Touches on
 * the talk button go to a QVRecordHold made anew for each press, and this class keeps only the
 * button's look in step with it. Text, plus taps and height changes leave through the handles. The
 * controls must exist before either setter runs, since both use them unchecked.
 */
#include "chat/QVInputBarView.h"

#include <cmath>
#include <unicode/uchar.h>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "media/QVRecordHold.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kBarMargin = 5;
constexpr double kBarAnimationTime = 0.3;
constexpr UIColor kBarSendColor = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kBarTextColor = UIColor::fromRGB(50, 50, 50);

// Blank after trimming white space and line breaks at both ends.
bool isBlankText(const std::string& text) {
    // Testing single UTF-16 units is enough: no white space character lies outside the basic
    // plane, so half of a surrogate pair counts as text. An empty string never enters the loop and
    // is blank.
    for (const char16_t unit : UTF16::fromUTF8(text)) {
        if (!u_isUWhiteSpace(unit)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<QVBtn> barImageButton(CGRect frame, const char* normal, const char* pressed, UIView* view) {
    auto button = std::make_shared<QVBtn>(frame);
    button->setImage(UIImage::imageNamed(normal), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(pressed), UIControlStateHighlighted);
    view->addSubview(button);
    return button;
}

}  // namespace

// setupUI comes first because the type setter reads the frames of audioBtn_ and recordAudioBtn_.
// The state setter comes last, as it decides from the stored type whether the plus button shows.
QVInputBarView::QVInputBarView(CGRect frame) : QVBaseView(frame) {
    setupUI();
    setInputBarType(kCommentBar);
    setInputBarState(kVoiceState);
}

// A recording of this bar that is still going is stopped by its hold; nobody is left to send
// it, so it is deleted.
QVInputBarView::~QVInputBarView() = default;

void QVInputBarView::setupUI() {
    const double width = bounds().size.width;
    // The buttons are squares filling the height between the margins: a bar 46 high gives a side
    // of 36.
    const double side = bounds().size.height - 2 * kBarMargin;
    setBackgroundColor(UIColor::whiteColor());

    textBtn_ = barImageButton(CGRectMake(kBarMargin, kBarMargin, side, side), "comment_tab_btn_normal",
                           "comment_tab_btn_pressed", this);
    textBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_KEYBOARD"));
    textBtn_->addTarget(this, &QVInputBarView::textBtnAction, UIControlEventTouchUpInside);
    // Takes the same place as textBtn_. The state setters hide one whenever they show the other,
    // so the pair works as a single toggle.
    audioBtn_ = barImageButton(CGRectMake(kBarMargin, kBarMargin, side, side), "comment_voice_btn_normal",
                            "comment_voice_btn_pressed", this);
    audioBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_VOICE"));
    audioBtn_->addTarget(this, &QVInputBarView::audioBtnAction, UIControlEventTouchUpInside);

    const CGRect right = CGRectMake(width - side - kBarMargin, kBarMargin, side, side);
    sendBtn_ = QVUtils::insertTextBtn(right, NSLocalizedString("RECORD_SEND_BTN"), this);
    sendBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    sendBtn_->setUniqueTextColor(UIColor::whiteColor());
    sendBtn_->setBackgroundColor(QVColors::kLightGrey);
    sendBtn_->layer().cornerRadius = side / 2;
    sendBtn_->setClipsToBounds(true);
    sendBtn_->addTarget(this, &QVInputBarView::sendBtnAction, UIControlEventTouchUpInside);
    // Shares its frame with sendBtn_, so the two must not show together; showSendState and
    // setAuidoStateButton see to that.
    plusBtn_ = barImageButton(right, "icon_add_member_normal", "icon_add_member_normal", this);
    plusBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_PICTURE"));
    plusBtn_->addTarget(this, &QVInputBarView::plusBtnAction, UIControlEventTouchUpInside);

    // Four margins and two buttons are taken off the width. In a bar 320 wide and 46 high the
    // field starts at 46 and is 320 - 20 - 72 = 228 wide, ending at 274, one margin before the
    // right button at 279.
    const CGRect field = CGRectMake(side + 2 * kBarMargin, kBarMargin, width - 4 * kBarMargin - 2 * side, side);
    inputTextView_ = std::make_shared<GrowingTextView>(field);
    const UIFont font = UIFont::systemFontOfSize(14);
    // One line sits in the middle of the field, which grows only from the second.
    const double lineInset = std::floor((side - font.lineHeight()) / 2);
    inputTextView_->internalTextView()->setTextContainerInset(UIEdgeInsetsMake(lineInset, 0, lineInset, 0));
    inputTextView_->setContentInset(UIEdgeInsetsMake(0, 6, 0, 6));
    inputTextView_->setMaxNumberOfLines(3);
    inputTextView_->setFont(font);
    inputTextView_->setKeyboardType(UIKeyboardType::Twitter);
    inputTextView_->layer().cornerRadius = side / 2 - 3;
    inputTextView_->layer().borderWidth = 0.4;
    inputTextView_->layer().borderColor = UIColor::lightGrayColor();
    inputTextView_->setDelegate(this);
    inputTextView_->internalTextView()->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_MESSAGE"));
    addSubview(inputTextView_);

    setupRecordButton(field);
}

// The talk button lies over the text field's frame and starts hidden; setInputBarType widens it
// later where there is no plus button beside it. Drag exit and drag enter are registered besides
// the two touch-ups because the title and the hold must change while the finger is still down.
void QVInputBarView::setupRecordButton(CGRect frame) {
    recordAudioBtn_ = std::make_shared<QVBtn>(frame);
    recordAudioBtn_->setUniqueText(NSLocalizedString("RECORD_COMMENT_AUDIO_BTN_NORMAL"));
    recordAudioBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    recordAudioBtn_->setTitleColor(kBarTextColor, UIControlStateNormal);
    recordAudioBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    recordAudioBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
    recordAudioBtn_->setUniqueBGImage(QVBtn::imageWithColor(UIColor::whiteColor(), CGSizeMake(1, 1)));
    recordAudioBtn_->layer().borderWidth = 0.4;
    recordAudioBtn_->setNormalBorderColor(UIColor::lightGrayColor());
    recordAudioBtn_->setHighlightBorderColor(UIColor::clearColor());
    recordAudioBtn_->layer().borderColor = UIColor::lightGrayColor();
    recordAudioBtn_->layer().cornerRadius = frame.size.height / 2 - 3;
    recordAudioBtn_->setClipsToBounds(true);
    recordAudioBtn_->setHidden(true);
    recordAudioBtn_->addTarget(this, &QVInputBarView::recordButtonTouchDown, UIControlEventTouchDown);
    recordAudioBtn_->addTarget(this, &QVInputBarView::recordDragOutside, UIControlEventTouchDragExit);
    recordAudioBtn_->addTarget(this, &QVInputBarView::recordDragInside, UIControlEventTouchDragEnter);
    recordAudioBtn_->addTarget(this, &QVInputBarView::recordButtonTouchUpInside, UIControlEventTouchUpInside);
    recordAudioBtn_->addTarget(this, &QVInputBarView::recordButtonTouchUpOutside, UIControlEventTouchUpOutside);
    addSubview(recordAudioBtn_);
}

// Changes the talk button's width and, for a chat bar, swaps send for plus. It leaves the state
// alone, and the text limit follows at once because textLimit reads the stored type.
void QVInputBarView::setInputBarType(std::uint64_t type) {
    inputBarType_ = type;
    const double width = bounds().size.width;
    const CGRect left = audioBtn_->frame();
    CGRect record = recordAudioBtn_->frame();
    if (type == kChatBar) {
        // The left button's x serves as the margin. At a width of 320 with 36-wide buttons, the
        // chat bar gets 320 - 41 - 15 - 36 = 228, and the comment bar below gets 320 - 41 - 10 =
        // 269, reaching to one margin from the edge.
        record.size.width = width - CGRectGetMaxX(left) - 3 * left.origin.x - plusBtn_->frame().size.width;
        plusBtn_->setHidden(false);
        sendBtn_->setHidden(true);
    } else {
        record.size.width = width - CGRectGetMaxX(left) - 2 * left.origin.x;
    }
    recordAudioBtn_->setFrame(record);
}

// Any value other than kTextState is treated as voice. The state is stored before the animation
// block runs because showSendState, called from there, reads it and returns early outside the text
// state.
void QVInputBarView::setInputBarState(std::uint64_t state) {
    inputBarState_ = state;
    UIView::animateWithDuration(kBarAnimationTime, [this, state] {
        if (state == kTextState) {
            setTextStateButton();
        } else {
            setAuidoStateButton();
        }
    });
}

void QVInputBarView::setTextStateButton() {
    audioBtn_->setHidden(false);
    inputTextView_->setHidden(false);
    textBtn_->setHidden(true);
    recordAudioBtn_->setHidden(true);
    // Which of send and plus shows depends on text typed earlier, which survives a switch to voice
    // and back, so it is worked out afresh here.
    showSendState();
}

void QVInputBarView::setAuidoStateButton() {
    textBtn_->setHidden(false);
    recordAudioBtn_->setHidden(false);
    audioBtn_->setHidden(true);
    inputTextView_->setHidden(true);
    sendBtn_->setHidden(true);
    // The comment bar has no plus button, so in the voice state its right side belongs to the
    // widened talk button.
    plusBtn_->setHidden(inputBarType_ != kChatBar);
}

// A chat bar accepts text made only of spaces, while a comment bar does not: two spaces can be
// sent in the first and not in the second.
bool QVInputBarView::canSendText() const {
    const std::string& text = inputTextView_->text();
    return inputBarType_ == kChatBar ? !text.empty() : !isBlankText(text);
}

void QVInputBarView::showSendState() {
    const bool sendable = canSendText();
    // The colour is set before the state check, so it follows the text even when the text changes
    // while the voice state hides the button.
    sendBtn_->setBackgroundColor(sendable ? kBarSendColor : QVColors::kLightGrey);
    if (inputBarState_ != kTextState) {
        return;
    }
    // A chat offers the plus button while there is nothing to send; a comment always the send button.
    const bool showsSend = inputBarType_ != kChatBar || sendable;
    sendBtn_->setHidden(!showsSend);
    plusBtn_->setHidden(showsSend);
}

void QVInputBarView::textBtnAction() {
    // The field must be unhidden before it is asked to take the keyboard, hence the state change
    // first.
    setInputBarState(kTextState);
    inputTextView_->becomeFirstResponder();
}

void QVInputBarView::audioBtnAction() {
    setInputBarState(kVoiceState);
    inputTextView_->resignFirstResponder();
}

// Checks again because the button is only recoloured, not disabled: the comment bar's grey button
// still takes taps. The text goes out as typed, without trimming.
void QVInputBarView::sendBtnAction() {
    if (!canSendText()) {
        return;
    }
    // A copy, so the handle's argument stays valid whatever the handle does to the field. The
    // field is cleared afterwards even when no handle is set.
    const std::string text = inputTextView_->text();
    if (sendTextHandle_) {
        sendTextHandle_(text);
    }
    inputTextView_->setText("");
    if (inputBarType_ == kCommentBar) {
        inputTextView_->resignFirstResponder();
    }
}

void QVInputBarView::plusBtnAction() {
    if (plusHandle_) {
        plusHandle_();
    }
}

// Accepts or refuses an edit as a whole. Lengths are in UTF-16 units, so many emoji count as two
// or more. With 238 units in a comment and 3 of them selected, pasting 5 gives 238 - 3 + 5 = 240
// and passes; pasting 6 is refused.
bool QVInputBarView::growingTextViewShouldChangeTextInRangeReplacementText(GrowingTextView* view, NSRange range,
                                                                           const std::string& text) {
    const std::size_t current = UTF16::length(view->text());
    // Capped at the current length so that the unsigned subtraction below cannot wrap round to a
    // huge number.
    const std::size_t replaced = std::min<std::size_t>(range.length, current);
    return current - replaced + UTF16::length(text) <= textLimit();
}

void QVInputBarView::growingTextViewDidChange(GrowingTextView* view) {
    // Open marked text is left uncut, since replacing the text would disturb the composition; the
    // send button is still refreshed in that case.
    if (!view->hasMarkedText() && UTF16::length(view->text()) > textLimit()) {
        // Setting the cut text tells this again, with the text within the limit.
        view->setText(UTF16::prefix(view->text(), textLimit()));
        return;
    }
    UIView::animateWithDuration(kBarAnimationTime, [this] { showSendState(); });
}

// Adds the margins back to the field's height: 36 gives a bar of 46. The origin stays, so the bar
// grows downwards and whoever set the handle has to move it. The frame is set before the handle
// runs because QVInputView ignores the argument and reads the bar's own frame.
void QVInputBarView::growingTextViewWillChangeHeight(GrowingTextView*, double height) {
    CGRect grown = frame();
    grown.size.height = height + 2 * kBarMargin;
    setFrame(grown);
    if (frameChangeHandle_) {
        frameChangeHandle_(grown);
    }
}

void QVInputBarView::setRecordButtonLook(const char* titleKey, const UIColor& background) {
    recordAudioBtn_->setUniqueText(NSLocalizedString(titleKey));
    recordAudioBtn_->setUniqueBGImage(QVBtn::imageWithColor(background, CGSizeMake(1, 1)));
}

// Without permission it returns before touching the button's look or making a hold, so no
// recording starts from this press.
void QVInputBarView::recordButtonTouchDown() {
    if (!QVUtils::haveMicrophonePermission()) {
        QVUtils::showAlert(NSLocalizedString("Permission_Microphone"), "");
        return;
    }
    setRecordButtonLook("RECORD_COMMENT_AUDIO_BTN_PRESS", kBarSendColor);
    // Without a send handle a finished note is deleted by the hold.
    recordHold_ = std::make_shared<QVRecordHold>(kVoiceLimitSeconds, sendAudioHandle_, [this] { finishRecordTouch(); });
    recordHold_->begin();
}

// Changes only the title; the recording goes on, and the hold is told so that it can decide the
// note's fate at the end.
void QVInputBarView::recordDragOutside() {
    recordAudioBtn_->setUniqueText(NSLocalizedString("RECORD_COMMENT_AUDIO_BTN_CANCEL"));
    if (recordHold_) {
        recordHold_->fingerLeft();
    }
}

void QVInputBarView::recordDragInside() {
    recordAudioBtn_->setUniqueText(NSLocalizedString("RECORD_COMMENT_AUDIO_BTN_PRESS"));
    if (recordHold_) {
        recordHold_->fingerReturned();
    }
}

void QVInputBarView::recordButtonTouchUpInside() { finishRecordTouch(); }

void QVInputBarView::recordButtonTouchUpOutside() { finishRecordTouch(); }

// Both touch-ups and the hold's callback end here. recordHold_ stays set afterwards, so when the
// callback has run first, the later lift calls end on the same hold a second time.
void QVInputBarView::finishRecordTouch() {
    setRecordButtonLook("RECORD_COMMENT_AUDIO_BTN_NORMAL", UIColor::whiteColor());
    if (recordHold_) {
        recordHold_->end();
    }
}

ProgressHUD* QVInputBarView::recordProgressHUD() const {
    return recordHold_ ? recordHold_->recordProgressHUD() : nullptr;
}

QVAudioHUD* QVInputBarView::audioHUDView() const { return recordHold_ ? recordHold_->audioHUDView() : nullptr; }

// Before the first press there is no hold, and the answer is false.
bool QVInputBarView::needSendFile() const { return recordHold_ && recordHold_->needSendFile(); }

}  // namespace quelto
