#pragma once
// Named broadcasts. Observers register by name, optionally for one sender only, and get each
// broadcast on the posting thread. Registrations are tokens that unregister when destroyed; an
// observer may remove itself or another during a delivery.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/ObserverList.h"
#include "foundation/ObserverToken.h"

namespace quelto {

struct Notification {
    std::string name;
    // What the poster passes along: a model pointer, a text, a list, or nothing.
    std::any object;
    // Who posted, for observers that listen to one sender only.
    const void* sender = nullptr;
    std::map<std::string, std::any> userInfo;

    template <class T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();

    // The current application context's centre.
    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler);
    // Only broadcasts whose sender is `sender`.
    [[nodiscard]] ObserverToken addObserver(std::string name, const void* sender, Handler handler);

    void post(const Notification& notification) const;
    void post(std::string name) const;
    // Posts `object` as both the payload and the sender.
    template <class T>
    void post(std::string name, std::shared_ptr<T> object,
              std::map<std::string, std::any> userInfo = {}) const {
        const void* sender = object.get();
        post(Notification{std::move(name), std::any(std::move(object)), sender, std::move(userInfo)});
    }

private:
    struct Registration {
        std::string name;
        const void* sender;
        Handler handler;
    };
    std::shared_ptr<ObserverList<Registration>> observers_;
};

}  // namespace quelto
