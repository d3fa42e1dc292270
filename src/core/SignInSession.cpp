/*
 * Ties work to a sign-in by keeping the session number GlobalData gave and comparing it with the
 * number current later; a difference means the session has ended. A thread-local pointer, set by
 * Scope, takes precedence over the current number when a session is default-constructed.
 * onMainThread combines both: it checks the number, then runs the work inside such a Scope.
 */
#include "core/SignInSession.h"

#include <memory>
#include <string>
#include <utility>

#include "core/GlobalData.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// The session of the work this thread runs, while a Scope stands.
thread_local const SignInSession* runningSession = nullptr;

}  // namespace

SignInSession::SignInSession()
    : session_(runningSession ? runningSession->session_
                              : GlobalData::sharedInstance().signInSession()) {}

SignInSession SignInSession::present() {
    return SignInSession(GlobalData::sharedInstance().signInSession());
}

bool SignInSession::hasEnded() const {
    return GlobalData::sharedInstance().signInSession() != session_;
}

bool SignInSession::isSignIn() const { return GlobalData::isSignedInSession(session_); }

bool SignInSession::isCurrent(std::string_view work, const std::source_location& where) const {
    if (!hasEnded()) {
        return true;
    }
    writeLogLine(std::string(work) + " stopped: its sign-in has ended", where);
    return false;
}

ObserverToken SignInSession::whenEnded(std::function<void()> ended) const {
    // Copies of this lambda share one handler, which is emptied before it is called, so the
    // observer and the post below may both fire and it still runs once.
    auto tell = [session = *this, ended = std::make_shared<std::function<void()>>(std::move(ended))] {
        if (session.hasEnded() && *ended) {
            std::exchange(*ended, nullptr)();
        }
    };
    ObserverToken token = GlobalData::sharedInstance().observeSignInSession(tell);
    // Checked after the observer is registered, so an end that came earlier is told as well.
    if (hasEnded()) {
        DispatchQueue::main().async(tell);
    }
    return token;
}

void SignInSession::onMainThread(std::function<void()> work, std::string_view what) const {
    // On the main thread, where logouts run, nothing comes between the check and the work.
    auto run = [work = std::move(work), session = *this, what = std::string(what)] {
        if (session.hasEnded()) {
            if (!what.empty()) {
                debugLog(what, " dropped: its sign-in has ended");
            }
            return;
        }
        const Scope scope(session);
        work();
    };
    DispatchQueue& main = DispatchQueue::main();
    if (main.isCurrent()) {
        run();
    } else {
        main.async(std::move(run));
    }
}

SignInSession::Scope::Scope(const SignInSession& session) : outer_(runningSession) {
    // Only the address is kept, so the session must outlive the scope.
    runningSession = &session;
}

SignInSession::Scope::~Scope() { runningSession = outer_; }

}  // namespace quelto
