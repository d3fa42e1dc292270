/*
 * Holds the guide flags in one atomic number and passes each change on to the database. The number
 * changes first, so isGuide can already answer with the new value while the database is being
 * updated.
 */
#include "core/QVGuideManager.h"

#include "core/QVDBManager.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

QVGuideManager& QVGuideManager::sharedInstance() {
    return AppContext::current().shared<QVGuideManager>();
}

bool QVGuideManager::isGuide(std::uint64_t mask) const {
    return (static_cast<std::uint64_t>(guideValue_.load()) & mask) != 0;
}

void QVGuideManager::updateGuide(std::uint64_t bit, bool value) {
    const auto bits = static_cast<std::int64_t>(bit);
    if (value) {
        guideValue_.fetch_or(bits);
    } else {
        // Only the given bit is cleared: 5 without 4 leaves 1.
        guideValue_.fetch_and(~bits);
    }
    QVDBManager::sharedInstance().updateGuideForUser(bit, value);
}

void QVGuideManager::clean() {
    guideValue_.store(0);
    logFunctionAndLine();
}

}  // namespace quelto
