/*
 * Keeps all registrations in one shared observer list and, for each post, walks it and calls the
 * handlers whose name and sender match. Handlers run inside the post call, so it returns after
 * they have.
 */
#include "foundation/NotificationCenter.h"

#include "foundation/AppContext.h"

namespace quelto {

NotificationCenter::NotificationCenter() : observers_(ObserverList<Registration>::create()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    return AppContext::current().notificationCenter();
}

ObserverToken NotificationCenter::addObserver(std::string name, Handler handler) {
    return addObserver(std::move(name), nullptr, std::move(handler));
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* sender,
                                              Handler handler) {
    return observers_->add(Registration{std::move(name), sender, std::move(handler)});
}

void NotificationCenter::post(const Notification& notification) const {
    observers_->forEach([&](const Registration& registration) {
        if (registration.name != notification.name) {
            return;
        }
        // A null sender in the registration accepts every poster. Senders are compared by address
        // only.
        if (registration.sender && registration.sender != notification.sender) {
            return;
        }
        registration.handler(notification);
    });
}

// Posts without a sender, so observers registered for a particular one do not get it.
void NotificationCenter::post(std::string name) const { post(Notification{std::move(name), {}, nullptr, {}}); }

}  // namespace quelto
