#pragma once
// The sign-in session that a piece of long work (an upload, a send, the post-login step) was
// started in. The work checks it before each step: once a logout has ended that session the
// work stops quietly, touching neither the next user's caches nor their database.

#include <cstdint>
#include <source_location>
#include <string_view>

namespace quelto {

class SignInSession {
public:
    // The session current now (GlobalData::signInSession()).
    SignInSession();

    // Whether no logout has come since; when one has, logs "<work> stopped: ..." as the caller.
    bool isCurrent(std::string_view work,
                   const std::source_location& where = std::source_location::current()) const;

    // The end of one step of the work (an upload, a request): `succeeded` when it `worked`, else
    // `failed`; neither once the session has ended.
    template <class Succeeded, class Failed>
    void settle(std::string_view work, bool worked, Succeeded&& succeeded, Failed&& failed,
                const std::source_location& where = std::source_location::current()) const {
        if (!isCurrent(work, where)) {
            return;
        }
        if (worked) {
            succeeded();
        } else {
            failed();
        }
    }

private:
    std::uint64_t session_;
};

}  // namespace quelto
