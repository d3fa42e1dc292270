#include "feed/QVCardRequest.h"

#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "core/NetWorkCore.h"
#include "core/QVCheckedResponse.h"
#include "core/QVTextResponse.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIButton.h"

namespace quelto {

namespace {

constexpr std::int32_t kCardRequestObjectGone = 404;

using CardRequestAnswer = QVCheckedResponse<QVTextResponse, RequiredKeys::Meta>;

}  // namespace

const std::string& QVCardRequest::Toasts::keyFor(const RestRule::Outcome& outcome) const {
    if (outcome.success) {
        return succeed;
    }
    if (outcome.httpFailure) {
        return outcome.code == kCardRequestObjectGone ? notExist : failed;
    }
    for (const auto& [code, key] : refusals) {
        if (code == outcome.code) {
            return key;
        }
    }
    return failed;
}

void QVCardRequest::send(QVBaseView& contentView, UIButton& button) const {
    auto shownButton = std::static_pointer_cast<UIButton>(button.shared_from_this());
    contentView.showProgressView(NSLocalizedString(overlay.textKey), button.titleLabel()->font(),
                                 &button, [shownButton] { shownButton->setHidden(true); });
    if (const auto& label = contentView.getLoadingLable()) {
        label->setBackgroundColor(overlay.background);
    }
    contentView.changeProgressCornerRadius(
        overlay.cornerRadius.value_or(button.frame().size.height / 2));

    std::weak_ptr<QVBaseView> host =
        std::static_pointer_cast<QVBaseView>(contentView.shared_from_this());
    std::weak_ptr<UIButton> weakButton = shownButton;
    RestCall<CardRequestAnswer>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath(path),
                    .parameters = body,
                    // The card checked the network itself, before anything showed.
                    .networkCheck = NetworkCheck::None},
        .completion =
            [host, weakButton, toasts = toasts, onSuccess = onSuccess,
             onRefusal = onRefusal](const RestCall<CardRequestAnswer>::Result& result) {
                if (const auto view = host.lock()) {
                    view->hideProgressView([weakButton] {
                        if (const auto shown = weakButton.lock()) {
                            shown->setHidden(false);
                        }
                    });
                }
                if (result.success && onSuccess) {
                    onSuccess();
                }
                QVUtils::showAlert(std::nullopt, NSLocalizedString(toasts.keyFor(result)));
                if (!result.success && !result.httpFailure && onRefusal) {
                    onRefusal();
                }
            },
    }
        .send();
}

}  // namespace quelto
