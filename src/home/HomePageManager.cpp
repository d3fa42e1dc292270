/*
 * Brings an answer, the stored copy and a clean through one path, handleHomePageData. The lists
 * are cut on the calling thread; merging, publishing, storing and telling the handles then run as
 * one block on the main thread. Whether askedAt is set tells an answer from the other two, and it
 * decides both how posts merge and whether the database row is written. dataMutex_ guards only the
 * pointer to the published data.
 */
#include "home/HomePageManager.h"

#include <utility>

#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "home/QVHomePageData.h"
#include "home/QVHomePageHotActivity.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

// Keeps the first kMaxAreaItems elements of a list from outside.
template <class Item>
void bound(std::vector<Item>& items, std::uint32_t area) {
    if (items.size() > HomePageManager::kMaxAreaItems) {
        debugLog("home area ", area, ": ", items.size(), " elements, the first ", HomePageManager::kMaxAreaItems,
                 " kept");
        items.resize(HomePageManager::kMaxAreaItems);
    }
}

}  // namespace

HomePageManager& HomePageManager::sharedInstance() { return AppContext::current().shared<HomePageManager>(); }

void HomePageManager::refreshHomePage(Completion completion) {
    sendRefreshCommand(static_cast<std::int32_t>(QVHomePageData::kAllAreas), std::move(completion));
}

void HomePageManager::sendRefreshCommand(std::int32_t flag, Completion completion) {
    // The stamp is taken while the request is being built, so the posts merge as of the asking and
    // not of the answer's arrival. The answer replaces the whole published object, not just the
    // areas named in flag.
    RestCall<QVHomePageDataResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/activity/main/?" +
                                                    URLQuery{{"flag", std::int64_t{flag}}}.text())},
        .onSuccess =
            [askedAt = QVPublishAtomManger::sharedInstance().stampNow()](QVHomePageDataResponse& answer) {
                // The request's sign-in, which this handler runs in.
                sharedInstance().handleHomePageData(std::move(answer.data), askedAt, SignInSession());
            },
        .completion =
            [completion = std::move(completion)](const auto& result) {
                // An empty completion is allowed; calling an empty std::function would throw.
                if (completion) {
                    completion(result.success);
                }
            },
    }.send();
}

std::shared_ptr<const QVHomePageData> HomePageManager::getAreaData() const {
    std::lock_guard lock(dataMutex_);
    return homePageData_;
}

std::optional<std::vector<HomePageManager::AreaItem>> HomePageManager::getAreaData(std::uint32_t flag) const {
    // Holding the pointer keeps this object alive while its lists are copied, even if the main
    // thread publishes another one meanwhile.
    const std::shared_ptr<const QVHomePageData> data = getAreaData();
    // Tested first, so a flag of 5 gives area 1 and not area 4.
    if (flag & QVHomePageData::kHotArea) {
        std::vector<AreaItem> items;
        if (data) {
            items.assign(data->advertise_activity.begin(), data->advertise_activity.end());
        }
        return items;
    }
    for (const QVHomePageData::PostArea& area : QVHomePageData::kPostAreas) {
        if (flag & area.flag) {
            std::vector<AreaItem> items;
            if (data) {
                // area.posts is a pointer to a member list, which lets one loop serve the
                // different post areas.
                items.assign((*data.*area.posts).begin(), (*data.*area.posts).end());
            }
            return items;
        }
    }
    return std::nullopt;
}

void HomePageManager::importAreaData(std::shared_ptr<QVHomePageData> data) {
    // Without a stamp the posts merge as local copies, and the row they were read from is not
    // written again.
    handleHomePageData(std::move(data), std::nullopt, SignInSession());
}

void HomePageManager::clean() {
    // A clean belongs to no sign-in: it is never dropped.
    handleHomePageData(nullptr, std::nullopt, std::nullopt);
}

void HomePageManager::handleHomePageData(std::shared_ptr<QVHomePageData> data,
                                         std::optional<QVPublishAtomManger::Stamp> askedAt,
                                         std::optional<SignInSession> session) {
    // Built where it was read; merged into the shared posts and published on the main thread.
    if (data) {
        // Cut before the block is queued, so posts beyond the limit never reach the merge on the
        // main thread.
        bound(data->advertise_activity, QVHomePageData::kHotArea);
        for (const QVHomePageData::PostArea& area : QVHomePageData::kPostAreas) {
            bound(*data.*area.posts, area.flag);
        }
    }
    auto work = [this, data = std::move(data), askedAt] {
        // The merge swaps posts inside the object, so it has to finish before the object is
        // published and other threads may read it.
        if (data) {
            syncDataWithDB(*data, askedAt);
        }
        {
            // Held for the assignment only. A handle that calls getAreaData() takes this same
            // mutex, so running the handles under the lock would deadlock.
            std::lock_guard lock(dataMutex_);
            homePageData_ = data;
        }
        // Nothing to store for an answer without data: the row keeps the previous copy.
        if (askedAt) {
            // The call is handed no data, so the new areas are published before it.
            QVDBManager::sharedInstance().insertHomePageActivityData();
        }
        runRefreshHandles();
    };
    if (session) {
        session->onMainThread(std::move(work), "home data");
        return;
    }
    DispatchQueue& main = DispatchQueue::main();
    // On the main thread a clean is done when the call returns; from elsewhere it waits its turn
    // in the queue.
    if (main.isCurrent()) {
        work();
    } else {
        main.async(std::move(work));
    }
}

void HomePageManager::syncDataWithDB(QVHomePageData& data, std::optional<QVPublishAtomManger::Stamp> askedAt) {
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    const auto shared = [&](const std::shared_ptr<QVPublishAtom>& atom) {
        return askedAt ? cache.mergeFetchedCopy(atom, *askedAt) : cache.mergeLocalCopy(atom);
    };
    for (const auto& item : data.advertise_activity) {
        // Null items, and items without an activity, stay in their places, so readers of the lists
        // must expect them.
        if (item && item->activity) {
            item->activity = shared(item->activity);
        }
    }
    for (const QVHomePageData::PostArea& area : QVHomePageData::kPostAreas) {
        for (auto& atom : data.*area.posts) {
            if (atom) {
                atom = shared(atom);
            }
        }
    }
}

void HomePageManager::runRefreshHandles() const {
    // Every handle that is set runs on each change, whichever areas differ.
    for (const RefreshHandle& handle : handles_) {
        if (handle) {
            handle();
        }
    }
}

}  // namespace quelto
