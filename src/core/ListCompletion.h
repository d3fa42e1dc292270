#pragma once
// The completion of a request for a whole list: it hears the whole outcome, so that a screen
// can say a list could not be read (too large, say) instead of showing it empty or unchanged.
// A handler of success alone, as the other requests take, is taken too and hears only that.

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/RestRule.h"

namespace quelto {

class ListCompletion {
public:
    ListCompletion() = default;

    template <class Handler>
        requires std::invocable<Handler&, const RestRule::Outcome&>
    ListCompletion(Handler handler)  // NOLINT: a handler stands for a completion
        : handler_(std::move(handler)) {}

    template <class Handler>
        requires(!std::invocable<Handler&, const RestRule::Outcome&> && std::invocable<Handler&, bool>)
    ListCompletion(Handler handler) {  // NOLINT: a handler stands for a completion
        if constexpr (std::is_constructible_v<bool, const Handler&>) {
            if (!handler) {
                return;
            }
        }
        handler_ = [handler = std::move(handler)](const RestRule::Outcome& outcome) mutable {
            handler(outcome.success);
        };
    }

    // Nothing when there is no handler.
    void operator()(const RestRule::Outcome& outcome) const {
        if (handler_) {
            handler_(outcome);
        }
    }

private:
    std::function<void(const RestRule::Outcome&)> handler_;
};

}  // namespace quelto
