/*
 * Builds model objects directly, without JSON or a server, so card tests can feed views and
 * compare ids and titles. The lists are made from the single-post builder, and banner items wrap
 * either such a post or an advertisement. Titles follow from the id, which lets a test tell from a
 * label which post is on show.
 */
#pragma once
// Posts and banner items for the home tab's tests, and a key window to show views in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/QVHomePageAdvertise.h"
#include "home/QVHomePageHotActivity.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

// Without a title the post gets one made from its id, so homePost(3) is titled 活动3. An absent
// title therefore cannot be asked for here; a test has to reset it afterwards.
inline std::shared_ptr<QVPublishAtom> homePost(std::int64_t id, std::int32_t type = QVPublishAtom::kTypeActivity,
                                               std::optional<std::string> title = std::nullopt) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = id;
    post->type = type;
    post->title = title ? title : std::optional<std::string>("活动" + std::to_string(id));
    return post;
}

inline std::vector<std::shared_ptr<QVPublishAtom>> homePosts(std::initializer_list<std::int64_t> ids) {
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    for (std::int64_t id : ids) {
        posts.push_back(homePost(id));
    }
    return posts;
}

inline std::shared_ptr<QVHomePageHotActivity> hotActivity(std::int64_t id) {
    auto item = std::make_shared<QVHomePageHotActivity>();
    item->activity = homePost(id);
    return item;
}

// Sets only the advertisement and assigns no activity, the reverse of hotActivity().
inline std::shared_ptr<QVHomePageHotActivity> hotAdvertise(std::int64_t id) {
    auto item = std::make_shared<QVHomePageHotActivity>();
    item->advertise = std::make_shared<QVHomePageAdvertise>();
    item->advertise->id = id;
    item->advertise->title = "广告" + std::to_string(id);
    return item;
}

inline std::shared_ptr<UIWindow> keyWindow() {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
    return window;
}

}  // namespace quelto::testing
