#include "publishing/QVPublishingQueue.h"

#include <memory>

#include "core/SignInSession.h"

namespace quelto {

namespace {

struct Turns {
    std::function<bool()> step;
    std::function<void()> done;
    std::string what;
    SignInSession session;
};

void runTurn(const std::shared_ptr<Turns>& turns) {
    if (!turns->session.isCurrent(turns->what)) {
        return;
    }
    const SignInSession::Scope scope(turns->session);
    for (std::size_t steps = 0; steps < kPostsPerPublishingTurn; ++steps) {
        if (!turns->step()) {
            turns->done();
            return;
        }
    }
    DispatchQueue::main().async([turns] { runTurn(turns); });
}

}  // namespace

void inPublishingTurns(std::function<bool()> step, std::function<void()> done, std::string what,
                       FirstTurn first) {
    auto turns = std::make_shared<Turns>(Turns{.step = std::move(step),
                                               .done = std::move(done),
                                               .what = std::move(what),
                                               .session = SignInSession()});
    if (first == FirstTurn::Next) {
        DispatchQueue::main().async([turns] { runTurn(turns); });
        return;
    }
    onPublishingQueue([&] { runTurn(turns); });
}

}  // namespace quelto
