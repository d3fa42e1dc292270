#pragma once
// A list that keeps its first `Inline` items inside itself, so a list that stays that short
// never allocates: most sources have one observer, and a vector would allocate for it. Beyond
// that the items move to the heap, where they stay (as a vector keeps its room) until the list
// goes.
//
// Items keep their order. Places not in use hold `T{}`, so an erased item lets go of what it
// held at once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace quelto {

template <class T, std::size_t Inline>
class SmallVector {
    static_assert(Inline > 0);

public:
    SmallVector() = default;
    SmallVector(const SmallVector& other) {
        if (other.size_ > Inline) {
            moveToHeap(other.size_);
        }
        std::copy(other.begin(), other.end(), begin());
        size_ = other.size_;
    }
    // Only ever copied whole into a new list (it points into itself).
    SmallVector& operator=(const SmallVector&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether the items are still kept inside the list.
    bool isInline() const { return !heap_; }

    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + size_; }

    void push_back(T item) {
        if (size_ == capacity_) {
            moveToHeap(2 * capacity_);
        }
        items_[size_++] = std::move(item);
    }

    void erase(T* position) {
        std::move(position + 1, end(), position);
        items_[--size_] = T{};
    }

private:
    // Moves the items to a heap array with room for `capacity`.
    void moveToHeap(std::size_t capacity) {
        auto room = std::make_unique<T[]>(capacity);
        std::move(begin(), end(), room.get());
        std::fill(begin(), end(), T{});
        heap_ = std::move(room);
        items_ = heap_.get();
        capacity_ = capacity;
    }

    std::array<T, Inline> inline_{};
    std::unique_ptr<T[]> heap_;
    // The items: inline_ until they outgrow it, then heap_.
    T* items_ = inline_.data();
    std::size_t capacity_ = Inline;
    std::size_t size_ = 0;
};

}  // namespace quelto
