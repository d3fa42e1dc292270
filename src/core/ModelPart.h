#pragma once
// Fields of a model that few of its records carry (an activity's enrolment details on a page of
// blogs, the health record of a post's author), kept apart and made when one is first set: a
// page of records then spends eight bytes on them instead of hundreds, and a record stays
// small enough for the allocator's quick size classes. Copies copy the fields, as if they
// were the model's own. Like the models, it holds no lock.
//
// Reading gives an empty part when none was made; `edit` makes it. The JSON mapper reads and
// writes its fields under the model's own keys (JsonFields::optional with the part).

#include <cstddef>
#include <memory>

namespace quelto {

// The largest model that, made with make_shared (sixteen bytes more), the C library's allocator
// hands out from its lists of one size: a larger one goes through its sorted lists of free
// blocks, which cost a page of thousands of posts several times its reading.
inline constexpr std::size_t kQuickAllocationModelBytes = 984;

template <class Part>
class ModelPart {
public:
    ModelPart() = default;
    ModelPart(const ModelPart& other) : part_(copyOf(other)) {}
    ModelPart& operator=(const ModelPart& other) {
        if (this != &other) {
            part_ = copyOf(other);
        }
        return *this;
    }
    ModelPart(ModelPart&&) noexcept = default;
    ModelPart& operator=(ModelPart&&) noexcept = default;

    // The fields, all empty when none was ever set.
    const Part& get() const { return part_ ? *part_ : empty(); }
    // The fields to set, made when missing.
    Part& edit() {
        if (!part_) {
            part_ = std::make_unique<Part>();
        }
        return *part_;
    }
    bool isMade() const { return part_ != nullptr; }
    void reset() { part_.reset(); }

private:
    static const Part& empty() {
        static const Part none;
        return none;
    }
    static std::unique_ptr<Part> copyOf(const ModelPart& other) {
        return other.part_ ? std::make_unique<Part>(*other.part_) : nullptr;
    }

    std::unique_ptr<Part> part_;
};

}  // namespace quelto
