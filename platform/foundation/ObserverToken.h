#pragma once
// A registration that ends when the token is destroyed or reset. Returned by the
// notification centre and by observable properties.

#include <functional>
#include <utility>

namespace quelto {

class ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
    ~ObserverToken() { reset(); }

    ObserverToken(ObserverToken&& other) noexcept : unregister_(std::exchange(other.unregister_, {})) {}
    ObserverToken& operator=(ObserverToken&& other) noexcept {
        if (this != &other) {
            reset();
            unregister_ = std::exchange(other.unregister_, {});
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    void reset() {
        if (auto unregister = std::exchange(unregister_, {})) {
            unregister();
        }
    }
    bool isActive() const { return static_cast<bool>(unregister_); }

private:
    std::function<void()> unregister_;
};

}  // namespace quelto
