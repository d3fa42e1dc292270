/*
 * Steers the one shared audio session between loudspeaker and default output, and reads back its
 * current route. The only state kept here is a flag in the context's shared router, which tells
 * that the set-up has been done. The readers ask the session afresh at each call.
 */
#include "media/AFAudioRouter.h"

#include <vector>

#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "services/AVAudioSession.h"

namespace quelto {
namespace {

std::string firstOf(const std::vector<std::string>& ports) { return ports.empty() ? std::string() : ports.front(); }

}  // namespace

void AFAudioRouter::initAudioSessionRouting() {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    AFAudioRouter& router = AppContext::current().shared<AFAudioRouter>();
    if (!router.initialised_) {
        router.initialised_ = true;
        session.setCategory(AVAudioSession::Category::PlayAndRecord,
                            AVAudioSession::DefaultToSpeaker | AVAudioSession::MixWithOthers);
        session.overrideOutputAudioPort(AVAudioSession::PortOverride::Speaker);
        session.setActive(true);
    }
    // Runs on repeated calls too, so it undoes an earlier switchToDefaultHardware().
    session.overrideOutputAudioPort(AVAudioSession::PortOverride::Speaker);
}

void AFAudioRouter::forceOutputToBuiltInSpeakers() {
    AVAudioSession::sharedInstance().overrideOutputAudioPort(AVAudioSession::PortOverride::Speaker);
}

void AFAudioRouter::switchToDefaultHardware() {
    AVAudioSession::sharedInstance().overrideOutputAudioPort(AVAudioSession::PortOverride::None);
}

std::string AFAudioRouter::getAudioSessionInput() { return firstOf(AVAudioSession::sharedInstance().currentRouteInputs()); }

std::string AFAudioRouter::getAudioSessionOutput() {
    return firstOf(AVAudioSession::sharedInstance().currentRouteOutputs());
}

// A missing route comes back as the text "None", whereas the input and output readers give an
// empty string when there are no ports; callers need a different test for each.
std::string AFAudioRouter::getAudioSessionRoute() {
    const std::optional<std::string> route = AVAudioSession::sharedInstance().currentRouteName();
    if (!route) {
        debugLog("Silent switch is currently on");
        return "None";
    }
    return *route;
}

}  // namespace quelto
