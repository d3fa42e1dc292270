#pragma once
// The system's text-message composer: a screen that shows the message's body under a bar with
// Cancel and Send. Whether the device can send texts is a setting of the stand-in (it can until
// told otherwise). Nothing is sent anywhere: Send and Cancel tell the delegate, held weakly,
// which dismisses the composer. Main thread.

#include <memory>
#include <string>

#include "ui/MFMessageComposeViewControllerDelegate.h"
#include "ui/UIViewController.h"

namespace quelto {

class UIButton;
class UILabel;

class MFMessageComposeViewController : public UIViewController {
public:
    MFMessageComposeViewController() = default;

    static bool canSendText();
    static void setCanSendText(bool canSend);

    const std::string& body() const { return body_; }
    void setBody(std::string body);
    void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void viewDidLoad() override;

    // The bar's buttons, once the view is loaded.
    UIButton* cancelButton() const { return cancelButton_.get(); }
    UIButton* sendButton() const { return sendButton_.get(); }

private:
    void finish(MessageComposeResult result);
    void showBody();
    std::shared_ptr<UIButton> addBarButton(const std::string& title, double x, MessageComposeResult result);

    std::string body_;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate_;
    std::shared_ptr<UILabel> bodyLabel_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> sendButton_;
};

}  // namespace quelto
