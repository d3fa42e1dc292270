#pragma once
// The in-app events the signed-in user's app has acted on, by the msg_id of the chat message that
// carried each. A service keeps every message for its user until a drain fetches it, events
// included, and pushes it too: the drain at the next start hands out again the events the push
// brought, and an event must not act twice (a like already seen lighting its row again). So the
// ids outlast a restart: they are kept in the user's database, the newest kMaxKept of them, as
// many as a service's queue hands out at once.
//
// Main thread. Read from the database of the sign-in at its first event once the database is
// open (what is handled before that is kept in memory and written then); `forget` at the logout,
// so the next sign-in reads its own.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>

namespace quelto {

class LRSKeyValueStore;

class QVHandledEvents {
public:
    static constexpr std::size_t kMaxKept = 10000;
    static constexpr const char* kTable = "handled_event_table";

    explicit QVHandledEvents(std::size_t maxKept = kMaxKept) : maxKept_(maxKept) {}

    // Whether the event of this carrier acts now, the first time; it is then recorded.
    bool firstTime(const std::string& msgID);
    void forget();

private:
    void load();
    // Forgets the oldest beyond the bound, here and in the database.
    void trim();

    const std::size_t maxKept_;
    // The database it was read from, none before: what is recorded goes there, also after a
    // logout closed it (then nowhere).
    std::shared_ptr<LRSKeyValueStore> store_;
    std::deque<std::string> order_;  // oldest first
    std::unordered_set<std::string> ids_;
};

}  // namespace quelto
