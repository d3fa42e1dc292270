#pragma once
// One privacy question the system asks the user once (camera, microphone): the status it
// keeps and the answer the user will give. The answer to a request comes from another
// thread (the global queue), as the system's does, so a caller may wait for it on the main
// thread. Set by the platform layer or a test; safe from any thread.

#include <functional>
#include <mutex>

#include "services/AVAuthorizationStatus.h"

namespace quelto {

class PrivacyQuestion {
public:
    AVAuthorizationStatus status() const;
    void setStatus(AVAuthorizationStatus status);
    void setUserGrantsAccess(bool grants);
    int questionsAsked() const;

    // Asks the user when the question is still open; answers on the global queue.
    void request(std::function<void(bool granted)> answer);
    // Asks the user when the question is still open; returns whether access is granted.
    bool ask();

private:
    mutable std::mutex mutex_;
    AVAuthorizationStatus status_ = AVAuthorizationStatus::NotDetermined;
    bool userGrants_ = true;
    int questions_ = 0;
};

}  // namespace quelto
