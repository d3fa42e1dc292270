#pragma once
// The sign-in session that a piece of work (an answer's handlers, an upload, a send, the
// post-login step) belongs to. A session begins at each sign-in and ends at its logout; the
// signed-out stretch between two is a session of its own. The work checks its session before
// each step: once it has ended the work stops quietly, touching neither the next user's caches
// nor their database.
//
// A session travels with the work through a thread: while a `Scope` stands, every session
// taken on that thread is the scope's, not the one current now. RestRule opens one around an
// answer's handlers, and the post-login step around each of its stages, so the changes and
// requests they ask for belong to their sign-in even when a logout comes while they run, and
// are dropped with it.

#include <cstdint>
#include <functional>
#include <source_location>
#include <string_view>

#include "foundation/ObserverToken.h"

namespace quelto {

class SignInSession {
public:
    // The session of the work this thread runs (an open Scope's), else the one current now
    // (GlobalData::signInSession()).
    SignInSession();
    // The session current now, whatever Scope stands: for work that belongs to no earlier
    // sign-in even when it runs within the scope of one (the logout itself).
    static SignInSession present();

    // Whether no logout has come since; when one has, logs "<work> stopped: ..." as the caller.
    bool isCurrent(std::string_view work,
                   const std::source_location& where = std::source_location::current()) const;
    // The same, without a log line.
    bool hasEnded() const;
    // Whether this is a sign-in's session rather than a signed-out stretch, which acts for
    // nobody: what a request made then is answered (a 401 to a logout's own request) speaks of
    // no signed-in user.
    bool isSignIn() const;

    // Tells `ended` once, on the main thread, when this session ends (posted at once when it
    // has ended already), while the token stands: how work that holds something of its sign-in
    // (a transfer) lets it go at the logout.
    [[nodiscard]] ObserverToken whenEnded(std::function<void()> ended) const;

    // Runs `work` on the main thread while this session lasts, within a Scope of it: at once
    // when called there, else posted in order; dropped once a logout has ended the session
    // (logged as "<what> dropped: ..." when the work is named).
    void onMainThread(std::function<void()> work, std::string_view what = {}) const;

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

    friend bool operator==(const SignInSession&, const SignInSession&) = default;

    // Makes `session` the session of whatever this thread runs until the scope ends. Scopes
    // nest; each restores the one before it.
    class Scope {
    public:
        explicit Scope(const SignInSession& session);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const SignInSession* outer_;
    };

private:
    explicit SignInSession(std::uint64_t session) : session_(session) {}

    std::uint64_t session_;
};

}  // namespace quelto
