#pragma once
// A list shared between threads: every single operation holds the list's recursive lock.
//
// A sequence of operations (look up, then change) is atomic only inside lock()/unlock() (or a
// std::lock_guard on the list). Out-of-range reads give nothing, inserts past the end append,
// and null elements are refused, so callers that skip the lock stay safe, only less exact.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quelto {

template <class T>
class QMSafeMutableArray {
public:
    using Element = std::shared_ptr<T>;
    // What indexOfObject answers when nothing matches.
    static constexpr std::size_t NSNotFound = std::numeric_limits<std::ptrdiff_t>::max();

    QMSafeMutableArray() = default;
    explicit QMSafeMutableArray(std::size_t capacity) { array_.reserve(capacity); }
    QMSafeMutableArray(const QMSafeMutableArray&) = delete;
    QMSafeMutableArray& operator=(const QMSafeMutableArray&) = delete;

    std::size_t count() const {
        std::lock_guard lock(safeLock_);
        return array_.size();
    }

    Element objectAtIndex(std::size_t index) const {
        std::lock_guard lock(safeLock_);
        return index < array_.size() ? array_[index] : nullptr;
    }

    // Calls `visit(element)` under the lock when `index` is in range, without copying the
    // element (nor touching its reference count).
    template <class Visit>
    void visitObjectAtIndex(std::size_t index, Visit&& visit) const {
        std::lock_guard lock(safeLock_);
        if (index < array_.size()) {
            std::forward<Visit>(visit)(array_[index]);
        }
    }

    void insertObject(Element object, std::size_t index) {
        if (!object) {
            return;
        }
        std::lock_guard lock(safeLock_);
        array_.insert(array_.begin() + static_cast<std::ptrdiff_t>(std::min(index, array_.size())),
                      std::move(object));
    }

    void removeObjectAtIndex(std::size_t index) {
        std::lock_guard lock(safeLock_);
        if (index < array_.size()) {
            array_.erase(array_.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    void addObject(Element object) {
        if (!object) {
            return;
        }
        std::lock_guard lock(safeLock_);
        array_.push_back(std::move(object));
    }

    void removeLastObject() {
        std::lock_guard lock(safeLock_);
        if (!array_.empty()) {
            array_.pop_back();
        }
    }

    void replaceObjectAtIndex(std::size_t index, Element object) {
        if (!object) {
            return;
        }
        std::lock_guard lock(safeLock_);
        if (index < array_.size()) {
            array_[index] = std::move(object);
        }
    }

    void removeAllObjects() {
        std::vector<Element> removed;
        std::lock_guard lock(safeLock_);
        removed.swap(array_);
    }

    // Replaces every element at once; null elements are left out.
    void replaceAllObjects(std::vector<Element> objects) {
        std::erase(objects, nullptr);
        std::lock_guard lock(safeLock_);
        array_.swap(objects);
    }

    std::size_t indexOfObject(const Element& object) const {
        if (!object) {
            return NSNotFound;
        }
        std::lock_guard lock(safeLock_);
        for (std::size_t i = 0; i < array_.size(); ++i) {
            if (array_[i] == object) {
                return i;
            }
        }
        return NSNotFound;
    }

    // The first element that passes `test` (called with the element, under the lock), none when
    // none does; a look-up that copies nothing.
    template <class Test>
    Element firstObjectPassingTest(Test&& test) const {
        std::lock_guard lock(safeLock_);
        const auto found = std::find_if(array_.begin(), array_.end(),
                                        [&](const Element& each) { return test(*each); });
        return found == array_.end() ? nullptr : *found;
    }

    // A copy of the elements as they are now.
    std::vector<Element> allObjects() const {
        std::lock_guard lock(safeLock_);
        return array_;
    }

    void lock() const { safeLock_.lock(); }
    void unlock() const { safeLock_.unlock(); }

private:
    mutable std::recursive_mutex safeLock_;
    std::vector<Element> array_;
};

}  // namespace quelto
