/*
 * Derives the route afresh on each query from the category, options, speaker override and
 * availability flag, so a change to any of them shows in the next answer. Interruptions only post
 * a notification and leave the session's own state, active flag included, as it was.
 */
#include "services/AVAudioSession.h"

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"

namespace quelto {

AVAudioSession& AVAudioSession::sharedInstance() { return AppContext::current().shared<AVAudioSession>(); }

std::vector<std::string> AVAudioSession::currentRouteInputs() const {
    if (!routeAvailable_) {
        return {};
    }
    return {kPortBuiltInMic};
}

std::vector<std::string> AVAudioSession::currentRouteOutputs() const {
    if (!routeAvailable_) {
        return {};
    }
    // PlayAndRecord alone, with neither the override nor the option, gives the receiver; options
    // 0x9 contain the 0x8 bit and give the speaker.
    const bool speaker = override_ == PortOverride::Speaker ||
                         (category_ == Category::PlayAndRecord && (options_ & DefaultToSpeaker) != 0) ||
                         category_ != Category::PlayAndRecord;
    return {speaker ? kPortBuiltInSpeaker : kPortBuiltInReceiver};
}

std::optional<std::string> AVAudioSession::currentRouteName() const {
    const std::vector<std::string> outputs = currentRouteOutputs();
    if (outputs.empty()) {
        return std::nullopt;
    }
    return outputs.front();
}

void AVAudioSession::beginInterruption() const { postInterruption(InterruptionType::Began); }

void AVAudioSession::endInterruption() const { postInterruption(InterruptionType::Ended); }

void AVAudioSession::postInterruption(InterruptionType type) const {
    // The type travels in a std::any, so an observer must cast it to InterruptionType itself, not
    // to int.
    NotificationCenter::defaultCenter().post(
        Notification{kInterruptionNotification, {}, this, {{kInterruptionTypeKey, std::any(type)}}});
}

}  // namespace quelto
