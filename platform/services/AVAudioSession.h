#pragma once
// Stand-in for the shared audio session: the microphone question, the category and its
// options, activation, the speaker override and the current route, and interruptions (a call,
// another app taking the audio), which tests begin and end by hand. Systems before iOS 7 have
// no microphone question; offersRecordPermission() says whether this one does.
// One per application context; the session's state is main-thread only.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/PrivacyQuestion.h"

namespace quelto {

class AVAudioSession {
public:
    enum class Category { SoloAmbient, Ambient, Playback, Record, PlayAndRecord };
    enum CategoryOption : unsigned { MixWithOthers = 0x1, DefaultToSpeaker = 0x8 };
    enum class PortOverride { None, Speaker };
    enum class InterruptionType { Began, Ended };

    // Posted with userInfo[kInterruptionTypeKey] an InterruptionType.
    static constexpr const char* kInterruptionNotification = "AVAudioSessionInterruptionNotification";
    static constexpr const char* kInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
    static constexpr const char* kPortBuiltInMic = "MicrophoneBuiltIn";
    static constexpr const char* kPortBuiltInSpeaker = "Speaker";
    static constexpr const char* kPortBuiltInReceiver = "Receiver";

    AVAudioSession() = default;

    static AVAudioSession& sharedInstance();

    bool offersRecordPermission() const { return offersRecordPermission_.load(); }
    void setOffersRecordPermission(bool offers) { offersRecordPermission_.store(offers); }

    // The answer arrives on another thread.
    void requestRecordPermission(std::function<void(bool granted)> response) { microphone_.request(std::move(response)); }

    PrivacyQuestion& microphoneQuestion() { return microphone_; }

    void setCategory(Category category, unsigned options = 0) {
        category_ = category;
        options_ = options;
    }
    Category category() const { return category_; }
    unsigned categoryOptions() const { return options_; }
    bool setActive(bool active) {
        active_ = active;
        return true;
    }
    bool isActive() const { return active_; }
    void overrideOutputAudioPort(PortOverride port) { override_ = port; }
    PortOverride outputOverride() const { return override_; }

    // Port types of the current route: the built-in microphone in, and the speaker (when
    // overridden or asked for by default) or the receiver out. Empty without a route.
    std::vector<std::string> currentRouteInputs() const;
    std::vector<std::string> currentRouteOutputs() const;
    // None when the device has no route (its silent switch is on).
    std::optional<std::string> currentRouteName() const;
    void setRouteAvailable(bool available) { routeAvailable_ = available; }

    void beginInterruption() const;
    void endInterruption() const;

private:
    void postInterruption(InterruptionType type) const;

    std::atomic<bool> offersRecordPermission_{true};
    PrivacyQuestion microphone_;
    Category category_ = Category::SoloAmbient;
    unsigned options_ = 0;
    bool active_ = false;
    PortOverride override_ = PortOverride::None;
    bool routeAvailable_ = true;
};

}  // namespace quelto
