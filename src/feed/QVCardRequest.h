#pragma once
// A request a card sends by itself (a vote, an enrolment), with what such requests share: the
// card's progress overlay over its button, which stays hidden until the answer; the outcome
// told by a 2 s toast; and the caller's change of the shared post made only after a success
// answer, on the main thread, before the toast. An error body's 401 also posts the
// token-expiry broadcast (after the toast). A request whose sign-in ends first completes as
// cancelled: the overlay goes, the post stays as it was and no toast shows.
//
// The answer reaches the overlay and the button through weak references: a card that went
// meanwhile hides nothing, but the post still changes, since the server took the request.
// Include from source files only: it carries the JSON library.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/RestRule.h"
#include "ui/UIColor.h"

namespace quelto {

class QVBaseView;
class UIButton;

struct QVCardRequest {
    struct Overlay {
        std::string textKey;
        UIColor background;
        // None: half the button's height.
        std::optional<double> cornerRadius;
    };

    // The toast of each outcome, by string key; an empty key shows none.
    struct Toasts {
        std::string succeed;
        // Answers whose meta.code refuses the request for a reason of its own.
        std::vector<std::pair<std::int32_t, std::string>> refusals;
        // The error body says the object is gone (404).
        std::string notExist;
        // Anything else.
        std::string failed;

        const std::string& keyFor(const RestRule::Outcome& outcome) const;
    };

    // A path of the API ("/vote/42/vote/"); POSTed with the token.
    std::string path;
    // The JSON body; null for none.
    nlohmann::json body{};
    Overlay overlay;
    Toasts toasts;
    // The change the success makes.
    std::function<void()> onSuccess{};
    // After the toast of an answer that came but did not succeed.
    std::function<void()> onRefusal{};

    // The toasts of an enrolment ("/activity/<id>/apply/"), `succeedKey` on success.
    static Toasts enrolmentToasts(std::string succeedKey);

    // Shows the overlay in `contentView` over `button`, hides the button and sends.
    void send(QVBaseView& contentView, UIButton& button) const;
};

}  // namespace quelto
