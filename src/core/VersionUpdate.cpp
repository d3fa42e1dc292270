#include "core/VersionUpdate.h"

#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVVersion.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/LocalizedStringTable.h"
#include "services/HTTPClient.h"
#include "ui/UIAlertView.h"

namespace quelto {

namespace {

// The host of an http or https URL, none for anything else.
std::optional<std::string> hostOf(std::string_view url) {
    const std::optional<std::string> origin = HTTPClient::originOf(url);
    if (!origin) {
        return std::nullopt;
    }
    const std::size_t start = origin->find("://") + 3;
    return origin->substr(start, origin->rfind(':') - start);
}

}  // namespace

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
    const std::optional<std::string> host = hostOf(*version.plist_path);
    if (!host || host != hostOf(AppSettings::sharedInstance().apiBaseURL)) {
        return std::nullopt;
    }
    return version.plist_path;
}

std::shared_ptr<UIAlertView> VersionUpdate::currentPrompt() { return sharedInstance().prompt_; }

void VersionUpdate::showUpdateDialog(const QVVersion& version, Handler cancel, Handler update) {
    VersionUpdate& slot = sharedInstance();
    if (slot.prompt_) {
        slot.prompt_->setDelegate(nullptr);
        slot.prompt_->dismissWithClickedButtonIndex(0, false);
    }
    const bool canUpdate = installURL(version).has_value();
    const bool canDecline = !version.force_update.value_or(false) || !canUpdate;
    std::vector<std::string> buttons;
    slot.cancelIndex_.reset();
    slot.updateIndex_.reset();
    if (canDecline) {
        slot.cancelIndex_ = buttons.size();
        buttons.push_back(NSLocalizedString("GLOBAL_NO_SHOW_UPDATE"));
    }
    if (canUpdate) {
        slot.updateIndex_ = buttons.size();
        buttons.push_back(NSLocalizedString("GLOBAL_UPDATE_NOW"));
    }
    slot.cancel_ = std::move(cancel);
    slot.update_ = std::move(update);
    slot.prompt_ = std::make_shared<UIAlertView>(
        NSLocalizedString("SETTING_VERSION_UPDATE") + " (" + version.version + ")",
        version.version_description.value_or(""), &slot, std::nullopt, std::move(buttons));
    slot.prompt_->show();
}

void VersionUpdate::alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) {
    if (alertView != prompt_.get()) {
        return;
    }
    // The handlers may show a new prompt: take them out of the slot first.
    Handler cancel = std::move(cancel_);
    Handler update = std::move(update_);
    if (buttonIndex == updateIndex_) {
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
