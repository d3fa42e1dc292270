#pragma once
// The popup in which the user confirms sharing a post or a group into the open chat and may
// add a message: over a dimmed screen a card slides up to the middle, showing what will be
// shared (title, picture, text, voice length), where it comes from, the message field and the
// Cancel and Send buttons.
//
// Send stores the message, trimmed, on the shared object (`leaveForwardMessage`) and then
// calls the send callback; Cancel, or a tap beside the card while no keyboard is up, calls the
// cancel callback. Either way the card slides down and the popup leaves its parent. Nothing is
// sent or stored before Send.
//
// The chat screen shows it with `showOver` for what waits in its conversation and answers its
// two callbacks itself; `showWaitingShare` does the same for any other host: Send sends the card
// and then the message through the chat manager's send path, and both ends clear what waited.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVConversation;
class QVGroup;
class QVPublishAtom;
class UIButton;
class UITextField;

class ShareToMessageView : public QVBaseView, public UITextFieldDelegate {
public:
    using Block = std::function<void()>;

    static constexpr double kSlideSeconds = 0.3;
    static constexpr std::int32_t kMessageLimit = 500;

    explicit ShareToMessageView(CGRect frame) : QVBaseView(frame) {}

    // Exactly one of the two, once: builds the popup and shows it.
    void setPublish(std::shared_ptr<QVPublishAtom> post);
    void setGroup(std::shared_ptr<QVGroup> group);
    void setSendBlock(Block block) { sendBlock_ = std::move(block); }
    void setCancelBlock(Block block) { cancelBlock_ = std::move(block); }

    std::string getTitle() const;
    std::string getContent() const;

    void sendAction();
    void cancelAction();
    void tapAction();

    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidBeginEditing(UITextField* textField) override;
    void textFieldDidEndEditing(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

    // What waits to be shared in a chat (ShareToViewController attaches it on the chat queue):
    // the post, else the group. Read and cleared on the chat queue.
    struct WaitingShare {
        std::shared_ptr<QVPublishAtom> post;
        std::shared_ptr<QVGroup> group;
    };
    static WaitingShare waitingShareIn(const std::shared_ptr<QVConversation>& conversation);
    static void clearWaitingShare(const std::shared_ptr<QVConversation>& conversation);

    // The popup over the whole of `host` for the post, else the group; none when neither is given.
    static std::shared_ptr<ShareToMessageView> showOver(UIView* host, const std::shared_ptr<QVPublishAtom>& post,
                                                        const std::shared_ptr<QVGroup>& group, Block send,
                                                        Block cancel);
    // The popup over `host` for what waits in `conversation`, none when nothing
    // does. `finished` runs after Send or Cancel, once what waited is cleared.
    static std::shared_ptr<ShareToMessageView> showWaitingShare(const std::shared_ptr<QVConversation>& conversation,
                                                                UIView* host, Block finished = {});
    // Sends the card of the post (else the group) into the chat, then its message when it holds more
    // than white space.
    static void sendShare(const std::shared_ptr<QVConversation>& conversation,
                          const std::shared_ptr<QVPublishAtom>& post, const std::shared_ptr<QVGroup>& group);

    // For tests and the outline.
    QVBaseView* containView() const { return containView_.get(); }
    UITextField* messageTextField() const { return messageTextField_.get(); }
    double defaultContainViewTop() const { return defaultContainViewTop_; }
    UIView* dimmingView() const { return dimmingView_.get(); }
    UIButton* sendButton() const { return sendButton_; }
    UIButton* cancelButton() const { return cancelButton_; }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* contentLable() const { return contentLable_.get(); }
    UIView* audioView() const { return audioView_.get(); }

private:
    void setupUI();
    // Adds the rows from `y` down and gives the card's height.
    double setupContainView(double y);
    void setupPreview(CGRect frame);
    void insertAudioView(CGRect frame, UIView* view);
    void setupOperationView(double y);
    void closeView();
    // Where the card stands while the message is typed.
    double editingTop() const;

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVGroup> group_;
    bool isGroupShare_ = false;
    Block sendBlock_;
    Block cancelBlock_;
    double defaultContainViewTop_ = 0;

    std::shared_ptr<UIView> dimmingView_;
    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> contentLable_;
    std::shared_ptr<UIView> audioView_;
    std::shared_ptr<UITextField> messageTextField_;
    UIButton* sendButton_ = nullptr;
    UIButton* cancelButton_ = nullptr;
};

}  // namespace quelto
