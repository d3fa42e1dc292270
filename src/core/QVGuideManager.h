#pragma once
// Which one-time guides the signed-in user has finished, as bits of one number mirrored in the
// user's database: 1 home page publish, 2 the "me" page, 4 the activity editor, 8 the activity
// detail page.

#include <atomic>
#include <cstdint>

namespace quelto {

class QVGuideManager {
public:
    static constexpr std::uint64_t kHomePagePublish = 1;
    static constexpr std::uint64_t kSelfHomePage = 2;
    static constexpr std::uint64_t kPublishActivity = 4;
    static constexpr std::uint64_t kActivityShow = 8;

    static QVGuideManager& sharedInstance();

    // True when any bit of the mask is set.
    bool isGuide(std::uint64_t mask) const;
    // Sets or clears the bit, then stores the flag of a known bit in the user's database.
    void updateGuide(std::uint64_t bit, bool value);
    // Forgets every bit (at logout); the database keeps its rows.
    void clean();

    std::int64_t guide_value() const { return guideValue_.load(); }

private:
    std::atomic<std::int64_t> guideValue_{0};
};

}  // namespace quelto
