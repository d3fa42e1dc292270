#pragma once
// Stand-in for the photo album's library, as far as the access question goes: the system's
// authorisation status and the enumeration of album groups, which asks the user the first
// time. The user's answer and the albums are set by the platform layer or a test. Results
// are delivered on the main queue, as the platform's library does.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/PrivacyQuestion.h"

namespace quelto {

using ALAuthorizationStatus = AVAuthorizationStatus;

class ALAssetsLibrary {
public:
    // Called with each group's name, then once with none at the end; setting `stop` ends it.
    using GroupBlock = std::function<void(const std::optional<std::string>& group, bool& stop)>;

    ALAssetsLibrary() = default;

    static ALAssetsLibrary& defaultAssetsLibrary();
    static ALAuthorizationStatus authorizationStatus();

    void enumerateGroups(GroupBlock usingBlock, std::function<void()> failureBlock);

    // What the system and the user will say about the album.
    PrivacyQuestion& photosQuestion() { return photos_; }
    void setGroups(std::vector<std::string> groups);

private:
    std::mutex mutex_;
    PrivacyQuestion photos_;
    std::vector<std::string> groups_{"Camera Roll"};
};

}  // namespace quelto
