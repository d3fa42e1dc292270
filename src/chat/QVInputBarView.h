#pragma once
// The text-and-voice input bar of the chat and comment screens, inside the keyboard-following
// container (QVInputView), which wires its handles. Two kinds: the comment bar (at most 240
// characters; a text blank after trimming is not sent, and sending closes the keyboard) and the
// chat bar (at most 500; a plus button for pictures gives way to the send button while there
// is text). Two states: text (a growing text input) and voice (a hold-to-talk button). A text
// over its limit is cut to it, never inside a character, once no input-method composition is
// open.
//
// Holding the talk button records a voice note of at most 60 s through the shared recorder,
// with an overlay on the window. Sliding the finger off the button throws the note away,
// sliding back keeps it; the time limit ends the note as a lift would. Only a note the recorder
// finished whole (long enough, converted) and kept reaches sendAudioHandle; any other is never
// sent, and a cancelled one is deleted. Main thread only; the recorder's handles hold the bar
// weakly (QVRecordHold), and a bar that goes while recording stops the recording and deletes it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/GrowingTextView.h"

namespace quelto {

class ProgressHUD;
class QVAudioHUD;
class QVBtn;
class QVRecordHold;

class QVInputBarView : public QVBaseView, private GrowingTextViewDelegate {
public:
    using FrameHandle = std::function<void(CGRect frame)>;
    using Handle = std::function<void()>;
    using TextHandle = std::function<void(const std::string& text)>;

    static constexpr std::uint64_t kCommentBar = 0;
    static constexpr std::uint64_t kChatBar = 1;
    static constexpr std::uint64_t kTextState = 0;
    static constexpr std::uint64_t kVoiceState = 1;
    static constexpr std::size_t kCommentTextLimit = 240;
    static constexpr std::size_t kChatTextLimit = 500;
    static constexpr std::int32_t kVoiceLimitSeconds = 60;

    // A comment bar in the voice state.
    explicit QVInputBarView(CGRect frame);
    ~QVInputBarView() override;

    std::uint64_t inputBarType() const { return inputBarType_; }
    void setInputBarType(std::uint64_t type);
    std::uint64_t inputBarState() const { return inputBarState_; }
    void setInputBarState(std::uint64_t state);
    std::size_t textLimit() const { return inputBarType_ == kChatBar ? kChatTextLimit : kCommentTextLimit; }

    GrowingTextView* inputTextView() const { return inputTextView_.get(); }
    QVBtn* textBtn() const { return textBtn_.get(); }
    QVBtn* audioBtn() const { return audioBtn_.get(); }
    QVBtn* sendBtn() const { return sendBtn_.get(); }
    QVBtn* plusBtn() const { return plusBtn_.get(); }
    QVBtn* recordAudioBtn() const { return recordAudioBtn_.get(); }
    // The recording overlay on the window and its level view, while the finger is down.
    ProgressHUD* recordProgressHUD() const;
    QVAudioHUD* audioHUDView() const;
    // Whether the recording that ends next is to be sent.
    bool needSendFile() const;

    // Unset handles are not called. The bar never calls the removed and hidden handles.
    void setFrameChangeHandle(FrameHandle handle) { frameChangeHandle_ = std::move(handle); }
    void setSubViewRemovedHandle(Handle handle) { subViewRemovedHandle_ = std::move(handle); }
    void setSubViewHiddenHandle(Handle handle) { subViewHiddenHandle_ = std::move(handle); }
    void setSendAudioHandle(TextHandle handle) { sendAudioHandle_ = std::move(handle); }
    void setSendTextHandle(TextHandle handle) { sendTextHandle_ = std::move(handle); }
    void setPlusHandle(Handle handle) { plusHandle_ = std::move(handle); }

    void textBtnAction();
    void audioBtnAction();
    void sendBtnAction();
    void plusBtnAction();

    void recordButtonTouchDown();
    void recordDragOutside();
    void recordDragInside();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();

private:
    void setupUI();
    void setupRecordButton(CGRect frame);
    void setTextStateButton();
    void setAuidoStateButton();
    // The send button's colour, and in the text state which of send and plus shows, by the text.
    void showSendState();
    bool canSendText() const;
    void finishRecordTouch();
    void setRecordButtonLook(const char* titleKey, const UIColor& background);

    bool growingTextViewShouldChangeTextInRangeReplacementText(GrowingTextView* view, NSRange range,
                                                               const std::string& text) override;
    void growingTextViewDidChange(GrowingTextView* view) override;
    void growingTextViewWillChangeHeight(GrowingTextView* view, double height) override;

    std::shared_ptr<QVBtn> textBtn_;
    std::shared_ptr<QVBtn> audioBtn_;
    std::shared_ptr<QVBtn> sendBtn_;
    std::shared_ptr<QVBtn> plusBtn_;
    std::shared_ptr<QVBtn> recordAudioBtn_;
    std::shared_ptr<GrowingTextView> inputTextView_;
    std::shared_ptr<QVRecordHold> recordHold_;
    std::uint64_t inputBarState_ = kTextState;
    std::uint64_t inputBarType_ = kCommentBar;

    FrameHandle frameChangeHandle_;
    Handle subViewRemovedHandle_;
    Handle subViewHiddenHandle_;
    TextHandle sendAudioHandle_;
    TextHandle sendTextHandle_;
    Handle plusHandle_;
};

}  // namespace quelto
