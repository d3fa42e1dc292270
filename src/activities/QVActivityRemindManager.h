#pragma once
// The activity alerts: joins, invitations, changes, cancellations, check-ins and applications,
// with the unread flag behind the messages red point.

#include <cstdint>

#include "foundation/Observable.h"

namespace quelto {

class QVActivityRemindManager {
public:
    static QVActivityRemindManager& sharedInstance();

    // 0 or 1: whether unread alerts exist.
    Observable<std::int64_t> unReadAtomsCount{0};
    void setUnReadAtomsCount(std::int64_t count) { unReadAtomsCount.set(count); }
    // A new alert arrived: the flag 1, stored in the user's settings.
    void increaseUnReadAtoms();

    // At logout: the unread flag 0, also written to the user's settings (after the database was
    // released that write reaches no file).
    void clean();
};

}  // namespace quelto
