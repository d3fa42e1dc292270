#pragma once
// The home tab's five areas, each in the server's order. An area's flag bit is both the value
// the request asks for and the area's number on the home screen.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVHomePageHotActivity;
class QVPublishAtom;

class QVHomePageData {
public:
    using Posts = std::vector<std::shared_ptr<QVPublishAtom>>;

    static constexpr std::uint32_t kHotArea = 1;
    static constexpr std::uint32_t kAboutToStartArea = 2;
    static constexpr std::uint32_t kActivityShowArea = 4;
    static constexpr std::uint32_t kFriendJoinedArea = 8;
    static constexpr std::uint32_t kGuessYouLikeArea = 16;
    static constexpr std::uint32_t kAllAreas = 31;

    std::vector<std::shared_ptr<QVHomePageHotActivity>> advertise_activity;  // banner
    Posts start_activity;          // activities about to start; the screen shows the first
    Posts activity_show;           // posts made inside activities
    Posts friend_joined_activity;  // activities friends joined
    Posts activity_you_like;       // activities the user may like

    struct PostArea {
        std::uint32_t flag;
        Posts QVHomePageData::*posts;
    };
    // The four areas of posts, in the order they are merged.
    static constexpr PostArea kPostAreas[] = {
        {kAboutToStartArea, &QVHomePageData::start_activity},
        {kActivityShowArea, &QVHomePageData::activity_show},
        {kFriendJoinedArea, &QVHomePageData::friend_joined_activity},
        {kGuessYouLikeArea, &QVHomePageData::activity_you_like},
    };

    static const JsonFields<QVHomePageData>& jsonFields();
};

using QVHomePageDataResponse =
    QVCheckedResponse<QVDataResponse<std::shared_ptr<QVHomePageData>>, RequiredKeys::Meta>;

}  // namespace quelto
