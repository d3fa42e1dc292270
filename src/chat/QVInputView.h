#pragma once
// The keyboard-following container at the bottom of the chat screen, a post's comment list and
// the post detail page. It stacks up to three parts from the top: the accessory strip (30 pt,
// the reply strip), the input bar (46 pt) and the expand view (100 pt); its height is the sum
// of the parts shown. It never moves itself: every change of its frame, and each keyboard
// move, is reported to its owner (frameChangeHandle, with the animation's duration; 0 for a
// relayout), which places it above the keyboard. It hands the input bar's text, voice file and
// plus tap to its owner as they are.
//
// Main thread only. The container owns its parts; their handles hold it weakly. It follows the
// keyboard's broadcasts from its creation until it goes, except while its owner suspends that.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/ObserverToken.h"

namespace quelto {

class QVAccessoryView;
class QVExpandView;
class QVInputBarView;
struct Notification;

class QVInputView : public QVBaseView {
public:
    using FrameChangeHandle = std::function<void(CGRect frame, double duration)>;
    using Handle = std::function<void()>;
    using TextHandle = std::function<void(const std::string& text)>;

    static constexpr double kAccessoryHeight = 30;
    static constexpr double kInputBarHeight = 46;
    static constexpr double kExpandHeight = 100;

    // Registers for the keyboard's broadcasts; no part exists yet.
    explicit QVInputView(CGRect frame);
    ~QVInputView() override;

    // True while the keyboard is shown or about to be; its height then, else 0.
    bool keyboardShow() const { return keyboardShow_; }
    double keyboardHeight() const { return keyboardHeight_; }

    const std::shared_ptr<QVAccessoryView>& accessoryView() const { return accessoryView_; }
    const std::shared_ptr<QVInputBarView>& inputBarView() const { return inputBarView_; }
    const std::shared_ptr<QVExpandView>& expandView() const { return expandView_; }

    // Each makes its part once, as wide as the container, (re)wires its handles and relayouts.
    void insertInputBarView();
    void insertAccessoryView();
    void insertExpandView();

    // Unset handles are not called; the hidden handle is the owner's, never called here.
    void setFrameChangeHandle(FrameChangeHandle handle) { frameChangeHandle_ = std::move(handle); }
    void setSubViewRemovedHandle(Handle handle) { subViewRemovedHandle_ = std::move(handle); }
    void setSubViewHiddenHandle(Handle handle) { subViewHiddenHandle_ = std::move(handle); }
    void setSendAudioHandle(TextHandle handle) { sendAudioHandle_ = std::move(handle); }
    void setSendTextHandle(TextHandle handle) { sendTextHandle_ = std::move(handle); }
    void setPlusHandle(Handle handle) { plusHandle_ = std::move(handle); }

    // Ends the input bar's editing, which lowers the keyboard.
    void dismissKeyboard();

    // Starts or stops following the keyboard.
    void registerNotifications();
    void unregisterNotifications();

    // Stacks the parts shown from the top, takes their height and reports the frame at once.
    void updateUI();

private:
    // A handle that reaches this container while it lives.
    std::function<void(const std::function<void(QVInputView&)>&)> weakSelf();
    // Takes a part that removed itself out of the container.
    template <class Part>
    void partRemoved(std::shared_ptr<Part>& part);
    void reportFrame(double duration);
    void keyboardWillMove(const Notification& notification, bool shows);
    void keyboardDidMove(const Notification& notification, bool shown);

    bool keyboardShow_ = false;
    double keyboardHeight_ = 0;
    std::shared_ptr<QVAccessoryView> accessoryView_;
    std::shared_ptr<QVInputBarView> inputBarView_;
    std::shared_ptr<QVExpandView> expandView_;
    std::vector<ObserverToken> keyboardObservations_;

    FrameChangeHandle frameChangeHandle_;
    Handle subViewRemovedHandle_;
    Handle subViewHiddenHandle_;
    TextHandle sendAudioHandle_;
    TextHandle sendTextHandle_;
    Handle plusHandle_;
};

}  // namespace quelto
