/*
 * Holds a permission status behind a mutex. A request made while it is undetermined counts as a
 * question and settles it from the preset choice; later requests reuse the result.
 */
#include "services/PrivacyQuestion.h"

#include "foundation/DispatchQueue.h"

namespace quelto {

AVAuthorizationStatus PrivacyQuestion::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void PrivacyQuestion::setStatus(AVAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void PrivacyQuestion::setUserGrantsAccess(bool grants) {
    std::lock_guard lock(mutex_);
    userGrants_ = grants;
}

int PrivacyQuestion::questionsAsked() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

bool PrivacyQuestion::ask() {
    std::lock_guard lock(mutex_);
    if (status_ == AVAuthorizationStatus::NotDetermined) {
        ++questions_;
        status_ = userGrants_ ? AVAuthorizationStatus::Authorized : AVAuthorizationStatus::Denied;
    }
    return status_ == AVAuthorizationStatus::Authorized;
}

void PrivacyQuestion::request(std::function<void(bool granted)> answer) {
    // ask() runs on the caller's thread before the block is queued. The block carries only its
    // result and calls back without the mutex.
    DispatchQueue::global().async([answer = std::move(answer), granted = ask()] { answer(granted); });
}

}  // namespace quelto
