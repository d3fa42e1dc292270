#pragma once
// The home tab's data: the five areas of activities that one request fetches, kept in memory
// and as one row of the user's database, with every post merged into the post cache so that
// the areas hold the same post objects as every other feed.
//
// The areas change on the main thread only, where the home screen reads them and where the
// five refresh handles run, right after each change. A change asked for from another thread
// (an answer on the callback queue, the stored copy read while the database opens) is posted
// there and dropped when the sign-in it was asked for in has ended meanwhile, so nothing of
// one user reaches the next one's screen or database. A published data object is never
// changed again, so any thread may read what getAreaData() gives.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "core/SignInSession.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

class QVHomePageData;
class QVHomePageHotActivity;
class QVPublishAtom;

class HomePageManager {
public:
    using Completion = std::function<void(bool success)>;
    using RefreshHandle = std::function<void()>;
    // A banner item in area 1, a post in the others.
    using AreaItem = std::variant<std::shared_ptr<QVHomePageHotActivity>, std::shared_ptr<QVPublishAtom>>;

    static constexpr const char* kActivityDataKey = "_HOME_PAGE_ACTIVITY_DATE_KEY_";
    // Elements kept of one area; the screen shows far fewer, and each one costs a merge.
    static constexpr std::size_t kMaxAreaItems = 100;

    static HomePageManager& sharedInstance();

    // Fetches all five areas; the completion runs on the main thread after the handles (at once
    // on the calling thread when the network is unreachable).
    void refreshHomePage(Completion completion);
    void sendRefreshCommand(std::int32_t flag, Completion completion);

    // The elements of the area of the lowest of the five bits set in `flag` (empty while there
    // is no data); none when no area bit is set.
    std::optional<std::vector<AreaItem>> getAreaData(std::uint32_t flag) const;
    // The areas shown now, or null.
    std::shared_ptr<const QVHomePageData> getAreaData() const;

    // The stored copy, read when the user's database opens.
    void importAreaData(std::shared_ptr<QVHomePageData> data);

    // Logout: forgets the areas and runs the handles; the stored row stays.
    void clean();

    // Set by the home screen on the main thread; each runs there after every change.
    void setRefreshHotViewHandle(RefreshHandle handle) { handles_[0] = std::move(handle); }
    void setRefreshAboutToHandle(RefreshHandle handle) { handles_[1] = std::move(handle); }
    void setRefreshActivityShowHandle(RefreshHandle handle) { handles_[2] = std::move(handle); }
    void setRefreshFriendJoinedHandle(RefreshHandle handle) { handles_[3] = std::move(handle); }
    void setRefreshGuessYouLikeHandle(RefreshHandle handle) { handles_[4] = std::move(handle); }

private:
    // Makes `data` (or none) the areas shown: cut to size, merged into the post cache,
    // published, stored when it is an answer asked for at `askedAt` (QVPublishAtomManger::stampNow),
    // and the handles told. On the main thread; from elsewhere it is posted there and dropped
    // once `session` has ended (none: a clean, never dropped).
    void handleHomePageData(std::shared_ptr<QVHomePageData> data,
                            std::optional<QVPublishAtomManger::Stamp> askedAt,
                            std::optional<SignInSession> session);
    // Replaces every post of `data` by the post cache's instance of its id: an answer's copies
    // merge as fetched at `askedAt`, the stored copy's as local ones.
    static void syncDataWithDB(QVHomePageData& data, std::optional<QVPublishAtomManger::Stamp> askedAt);
    void runRefreshHandles() const;

    mutable std::mutex dataMutex_;
    std::shared_ptr<const QVHomePageData> homePageData_;
    // In the order they run: areas 1, 2, 4, 8, 16.
    std::array<RefreshHandle, 5> handles_;
};

}  // namespace quelto
