#pragma once
// Hears how the text-message composer finished. The one who presented the composer dismisses it.

namespace quelto {

class MFMessageComposeViewController;

enum class MessageComposeResult { Cancelled, Sent, Failed };

class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;

    virtual void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController* controller,
                                                                 MessageComposeResult result) = 0;
};

}  // namespace quelto
