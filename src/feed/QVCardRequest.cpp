/*
 * Sends a card's POST and turns its answer into at most one toast. The overlay goes up and the
 * button hides before the request leaves; the completion then takes the overlay down, runs the
 * success change, shows the toast and last calls the refusal block. The completion holds its own
 * copies of the toasts and blocks, so the request object need not outlive send.
 */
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

// The reference points into this object or one of its pairs, so it holds only while the object
// lives unchanged.
const std::string& QVCardRequest::Toasts::keyFor(const RestRule::Outcome& outcome) const {
    if (outcome.success) {
        return succeed;
    }
    // For an HTTP failure only 404 is told apart; the refusal codes are not searched.
    if (outcome.httpFailure) {
        return outcome.code == kCardRequestObjectGone ? notExist : failed;
    }
    // The first pair with the code wins. With the enrolment toasts, 2010002 gives the already-full
    // key, while an unlisted code such as 2010099 falls through to the general one.
    for (const auto& [code, key] : refusals) {
        if (code == outcome.code) {
            return key;
        }
    }
    return failed;
}

QVCardRequest::Toasts QVCardRequest::enrolmentToasts(std::string succeedKey) {
    return {.succeed = std::move(succeedKey),
            .refusals = {{1000004, "PUBLIC_ATOM_ENROLL_TERMINAL_FAILED"},
                         {2010001, "PUBLIC_ATOM_ACTIVITY_ALREADY_APPLIED"},
                         {2010002, "PUBLIC_ATOM_ACTIVITY_ALREADY_FULL"},
                         {2010003, "PUBLIC_ATOM_NOT_ACTIVITY_MEMBER"},
                         {2010004, "PUBLIC_ATOM_ACTIVITY_CANNOT_DELETE"},
                         {2010005, "PUBLIC_ATOM_ACTIVITY_DEADLINE"},
                         {2010006, "PUBLIC_ATOM_ACTIVITY_ALREADY_CANCELED"}},
            .notExist = "PUBLIC_ATOM_ENROLL_FAILED_NOT_EXIST",
            .failed = "PUBLIC_ATOM_ENROLL_FAILED"};
}

void QVCardRequest::send(QVBaseView& contentView, UIButton& button) const {
    // Needs a button already owned by a shared_ptr, as the content view must be further down.
    auto shownButton = std::static_pointer_cast<UIButton>(button.shared_from_this());
    contentView.showProgressView(NSLocalizedString(overlay.textKey), button.titleLabel()->font(),
                                 &button, [shownButton] { shownButton->setHidden(true); });
    if (const auto& label = contentView.getLoadingLable()) {
        label->setBackgroundColor(overlay.background);
    }
    // With no radius given, a button 30 points high gets 15, so the overlay's ends are half
    // circles.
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
                    // The button comes back from the block handed to hideProgressView, not
                    // straight from the completion.
                    view->hideProgressView([weakButton] {
                        if (const auto shown = weakButton.lock()) {
                            shown->setHidden(false);
                        }
                    });
                }
                if (result.success && onSuccess) {
                    onSuccess();
                }
                if (const std::string& key = toasts.keyFor(result); !key.empty()) {
                    QVUtils::showAlert(std::nullopt, NSLocalizedString(key));
                }
                if (!result.success && !result.httpFailure && onRefusal) {
                    onRefusal();
                }
            },
    }
        .send();
}

}  // namespace quelto
