#pragma once
// The post cache, one shared object per post, and the new-posts flags behind the discover red
// points.

#include <cstdint>

#include "foundation/Observable.h"

namespace quelto {

class QVPublishAtomManger {
public:
    static QVPublishAtomManger& sharedInstance();

    // 0 or 1: new activities, votes or shows exist.
    Observable<std::int64_t> activityUpdateCount{0};
    Observable<std::int64_t> voteUpdateCount{0};
    Observable<std::int64_t> blogUpdateCount{0};

    void setActivityUpdateCount(std::int64_t count) { activityUpdateCount.set(count); }
    void setVoteUpdateCount(std::int64_t count) { voteUpdateCount.set(count); }
    void setBlogUpdateCount(std::int64_t count) { blogUpdateCount.set(count); }
};

}  // namespace quelto
