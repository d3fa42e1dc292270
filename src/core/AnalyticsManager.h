#pragma once
// The app's usage events, named in one place for the usage-analytics service: taps on the main
// entries of the four tabs, the steps of the three sign-up paths and the creation of posts.
// Events go to the service whether or not it was started.

#include <cstdint>

namespace quelto {

class QVPublishAtom;

class AnalyticsManager {
public:
    static AnalyticsManager& sharedInstance();

    // The service with the share application key, report policy 1, channel "iOS", its crash
    // reports on and the app's short version.
    void start();

    void homePageClickEvent(std::uint64_t item);
    void msgPageClickEvent(std::uint64_t item);
    void findPageClickEvent(std::uint64_t item);
    void selfPageClickEvent(std::uint64_t item);

    void phoneRegisterEvent(std::uint64_t step);
    void qqRegisterEvent(std::uint64_t step);
    void wechatRegisterEvent(std::uint64_t step);

    void postActivityEvent(const QVPublishAtom& atom);
    void postBlogEvent(const QVPublishAtom& atom);
    void postVoteEvent(const QVPublishAtom& atom);
};

}  // namespace quelto
