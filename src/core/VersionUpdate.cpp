/*
 * Checks for a newer version and runs the update prompt. The prompt, its button indexes and its
 * two handlers live together in one shared instance, which is also the alert's delegate.
 * showUpdateDialog fills that slot, and a click comes back through alertViewClickedButtonAtIndex,
 * which compares the index with the stored ones to pick the handler.
 */
#include "core/VersionUpdate.h"

#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVVersion.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIAlertView.h"

namespace quelto {

VersionUpdate& VersionUpdate::sharedInstance() { return AppContext::current().shared<VersionUpdate>(); }

void VersionUpdate::checkVersion(CheckCompletion completion) {
    RestCall<QVVersionResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/setting/version/update/"),
                    .parameters = {{"version", Bundle::shortVersionString()}, {"os_type", "1"}},
                    .preset = NetWorkPreset::Form,
                    .networkCheck = NetworkCheck::None},
        .completion =
            [completion = std::move(completion)](const RestCall<QVVersionResponse>::Result& result) {
                // A failed request, a missing response and an answer without data all end as null
                // here, so the completion hears found as false for each of them.
                std::shared_ptr<QVVersion> version =
                    result.success && result.response ? result.response->data : nullptr;
                if (version) {
                    GlobalData::sharedInstance().needShowUpdateRedPoint.set(true);
                }
                if (completion) {
                    completion(version != nullptr, version);
                }
            },
    }.send();
}

std::optional<std::string> VersionUpdate::installURL(const QVVersion& version) {
    if (!version.plist_path || !version.plist_path->starts_with("https://")) {
        return std::nullopt;
    }
    return version.plist_path;
}

std::shared_ptr<UIAlertView> VersionUpdate::currentPrompt() { return sharedInstance().prompt_; }

void VersionUpdate::showUpdateDialog(const QVVersion& version, Handler cancel, Handler update) {
    VersionUpdate& slot = sharedInstance();
    if (slot.prompt_) {
        // The old alert loses its delegate before it is dismissed, so its dismissal cannot reach
        // the handlers in the slot.
        slot.prompt_->setDelegate(nullptr);
        slot.prompt_->dismissWithClickedButtonIndex(0, false);
    }
    std::vector<std::string> buttons;
    slot.cancelIndex_.reset();
    if (!version.force_update.value_or(false)) {
        // Each index is the list's size before its button is added: an optional update gives
        // cancel 0 and update 1, while a forced one leaves cancel empty and gives update 0.
        slot.cancelIndex_ = buttons.size();
        buttons.push_back(NSLocalizedString("GLOBAL_NO_SHOW_UPDATE"));
    }
    slot.updateIndex_ = buttons.size();
    buttons.push_back(NSLocalizedString("GLOBAL_UPDATE_NOW"));
    slot.cancel_ = std::move(cancel);
    slot.update_ = std::move(update);
    slot.prompt_ = std::make_shared<UIAlertView>(
        NSLocalizedString("SETTING_VERSION_UPDATE") + " (" + version.version + ")",
        version.version_description.value_or(""), &slot, std::nullopt, std::move(buttons));
    slot.prompt_->show();
}

void VersionUpdate::alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) {
    // Only the prompt now in the slot may use up the handlers; a click from another alert leaves
    // them in place.
    if (alertView != prompt_.get()) {
        return;
    }
    // The handlers may show a new prompt: take them out of the slot first.
    Handler cancel = std::move(cancel_);
    Handler update = std::move(update_);
    // In a forced prompt cancelIndex_ is empty and equals no button index, so the cancel branch
    // cannot be taken.
    if (buttonIndex == updateIndex_) {
        // Emptied before the handler runs, so that a prompt the handler shows is not cleared
        // afterwards.
        prompt_.reset();
        if (update) {
            update();
        }
    } else if (buttonIndex == cancelIndex_) {
        prompt_.reset();
        if (cancel) {
            cancel();
        }
    }
}

}  // namespace quelto
