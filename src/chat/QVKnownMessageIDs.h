#pragma once
// The msg_ids of the messages the signed-in user's app has taken from the service (chat messages
// and the carriers of in-app events) or sent itself. A service keeps every message for its user
// until a drain fetches it, and pushes it too: the drain at the next start hands out again what
// the push brought, and one's own message, should a service hand it back, is that message again.
// None may act twice: an event must not light its row again, and a message deleted, or of a chat
// removed or cleared, must not come back. So the ids outlast a restart: they are kept in the
// user's database, the newest kMaxKept of them.
//
// An id is kept as it is up to kMaxPlainIDBytes (a service's ids are UUID texts, 36 bytes); a
// longer one by "#" and its SHA-256 in hexadecimal, 65 bytes, which no id kept as it is equals.
// So what is kept is bounded in size as in number, whatever comes.
//
// Chat queue. Read from the database of the sign-in at its first use once the database is open
// (what is recorded before that is kept in memory and written then); `forget` at the logout, so
// the next sign-in reads its own.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>

namespace quelto {

class LRSKeyValueStore;

class QVKnownMessageIDs {
public:
    // Twice what a service's queue hands out at once (10,000 a user, the sample service's bound):
    // what came since the last drain emptied it, and as many of one's own sent meanwhile.
    static constexpr std::size_t kMaxKept = 20000;
    static constexpr std::size_t kMaxPlainIDBytes = 64;
    // Named as when it held the events' carriers only, so the ids recorded then still count.
    static constexpr const char* kTable = "handled_event_table";

    explicit QVKnownMessageIDs(std::size_t maxKept = kMaxKept) : maxKept_(maxKept) {}

    // Whether the message of this id comes now the first time; it is then recorded.
    bool firstTime(const std::string& msgID);
    void forget();

    // What an id is kept as.
    static std::string keyOf(const std::string& msgID);

private:
    void load();
    // Whether the key was new.
    bool record(std::string key);
    // Forgets the oldest beyond the bound, here and in the database.
    void trim();

    const std::size_t maxKept_;
    // The database it was read from, none before: what is recorded goes there, also after a
    // logout closed it (then nowhere).
    std::shared_ptr<LRSKeyValueStore> store_;
    std::unordered_set<std::string> keys_;
    std::deque<const std::string*> order_;  // into keys_, oldest first
};

}  // namespace quelto
