#pragma once
// Stand-in for the shared audio session, as far as the microphone question goes. Systems
// before iOS 7 have no such question; offersRecordPermission() says whether this one does.
// One per application context.

#include <atomic>
#include <functional>

#include "services/PrivacyQuestion.h"

namespace quelto {

class AVAudioSession {
public:
    AVAudioSession() = default;

    static AVAudioSession& sharedInstance();

    bool offersRecordPermission() const { return offersRecordPermission_.load(); }
    void setOffersRecordPermission(bool offers) { offersRecordPermission_.store(offers); }

    // The answer arrives on another thread.
    void requestRecordPermission(std::function<void(bool granted)> response) { microphone_.request(std::move(response)); }

    PrivacyQuestion& microphoneQuestion() { return microphone_; }

private:
    std::atomic<bool> offersRecordPermission_{true};
    PrivacyQuestion microphone_;
};

}  // namespace quelto
