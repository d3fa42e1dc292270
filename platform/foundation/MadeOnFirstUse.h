#pragma once
// An object its owner makes only when it is first asked for: a post of a long page keeps
// memos and observers that most posts never need, and making them with each post would only be
// memory to fill, to touch and to free. Eight bytes until then. Safe on any thread: of two
// threads asking first, one's object is kept and the other's thrown away, and once made it is
// never replaced, so it is read without a lock; only `swap`, which its owner calls where no other
// thread can be using either object, exchanges it.

#include <atomic>
#include <memory>

namespace quelto {

template <class T>
class MadeOnFirstUse {
public:
    MadeOnFirstUse() = default;
    ~MadeOnFirstUse() { delete made_.load(std::memory_order_acquire); }
    MadeOnFirstUse(const MadeOnFirstUse&) = delete;
    MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;

    // The object, made by `make()` (a std::unique_ptr<T>) if it was not made yet.
    template <class Make>
    T& get(Make&& make) const {
        if (T* made = made_.load(std::memory_order_acquire)) {
            return *made;
        }
        std::unique_ptr<T> fresh = std::forward<Make>(make)();
        T* expected = nullptr;
        if (made_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            return *fresh.release();
        }
        return *expected;
    }

    // The object if it was made, else null.
    T* ifMade() const { return made_.load(std::memory_order_acquire); }

    // Exchanges the two owners' objects, made or not. No other thread may be using either.
    void swap(MadeOnFirstUse& other) {
        T* mine = made_.load(std::memory_order_acquire);
        made_.store(other.made_.load(std::memory_order_acquire), std::memory_order_release);
        other.made_.store(mine, std::memory_order_release);
    }

private:
    mutable std::atomic<T*> made_ = nullptr;
};

}  // namespace quelto
