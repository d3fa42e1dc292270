#pragma once
// The version check: asks the API whether a newer version exists (an answer with data means
// yes, and turns on the update red point), and the update prompt.
//
// The prompt offers "do not remind me" (unless the update is forced) and "update now". The
// install link is opened only when it is an https link, on whatever host the service serves its
// installer from; "update now" without one opens nothing and the app still ends, so a forced
// update is never skipped. One prompt at a time: a new one replaces the one shown. Main thread
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/UIAlertViewDelegate.h"

namespace quelto {

class QVVersion;
class UIAlertView;

class VersionUpdate : public UIAlertViewDelegate {
public:
    using CheckCompletion = std::function<void(bool found, std::shared_ptr<QVVersion> version)>;
    using Handler = std::function<void()>;

    // The completion (may be empty) runs on the main thread.
    static void checkVersion(CheckCompletion completion);
    static void showUpdateDialog(const QVVersion& version, Handler cancel, Handler update);

    // The version's install link when it may be opened.
    static std::optional<std::string> installURL(const QVVersion& version);
    // The prompt on show, or null.
    static std::shared_ptr<UIAlertView> currentPrompt();

    void alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) override;

private:
    static VersionUpdate& sharedInstance();

    std::shared_ptr<UIAlertView> prompt_;
    std::optional<std::size_t> cancelIndex_;
    std::optional<std::size_t> updateIndex_;
    Handler cancel_;
    Handler update_;
};

}  // namespace quelto
