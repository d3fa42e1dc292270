#pragma once
// The msg_ids of the messages the signed-in user's app has taken from the service (chat messages
// and the carriers of in-app events) or sent itself, each in its chat. A service keeps every
// message for its user until a drain fetches it, and pushes it too: the drain at the next start
// hands out again what the push brought, and one's own message, should a service hand it back,
// is that message again. None may act twice: an event must not light its row again, and a
// message deleted, or of a chat removed or cleared, must not come back. So the ids outlast a
// restart: they are kept in the user's database, the newest kMaxKept of them (up to 1% more
// between two trims).
//
// A message's id is chosen by the client that sent it, so an id is known in its chat only (a
// group's, or a pair of users': chatOf): a message of another chat under an id taken before is
// new. An id is kept as it is up to kMaxPlainIDBytes (a service's ids are UUID texts, 36 bytes); a
// longer one by "#" and its SHA-256 in hexadecimal, 65 bytes, which no id kept as it is equals.
// So what is kept is bounded in size as in number, whatever comes. Each id is looked up in the
// table's index; nothing is read into memory.
//
// Chat queue. The database of the sign-in is used from the first call once it is open (what is
// recorded before that is kept in memory and written then); `forget` at the logout, so the next
// sign-in uses its own.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace quelto {

class LRSKeyValueStore;
class QVMessage;

class QVKnownMessageIDs {
public:
    // Twice what a service's queue hands out at once (10,000 a user, the sample service's bound):
    // what came since the last drain emptied it, and as many of one's own sent meanwhile.
    static constexpr std::size_t kMaxKept = 20000;
    static constexpr std::size_t kMaxPlainIDBytes = 64;
    static constexpr const char* kTable = "known_message_table";
    // The ids an earlier version kept without their chat: known until the service's queue has
    // been read to its end once (retireEarlier), never added to.
    static constexpr const char* kEarlierTable = "handled_event_table";

    explicit QVKnownMessageIDs(std::size_t maxKept = kMaxKept) : maxKept_(maxKept) {}

    // Whether the message of this id comes now the first time in `chat`; it is then recorded.
    bool firstTime(const std::string& chat, const std::string& msgID);
    // The same, in two steps: for an event, recorded only once it has run.
    bool isKnown(const std::string& chat, const std::string& msgID);
    void remember(const std::string& chat, const std::string& msgID);
    // A drain has read the service's queue to its end: whatever it hands out from now on came
    // after the earlier version's last day, so its ids go.
    void retireEarlier();
    void forget();

    // The chat of a message, as its id is known in: a group chat by its group, any other by
    // its two users in either order, so one's own message and what a service hands back of it
    // share it.
    static std::string chatOf(const QVMessage& message);
    // What an id is kept as, bare (the earlier form) and in its chat.
    static std::string keyOf(const std::string& msgID);
    static std::string keyOf(const std::string& chat, const std::string& msgID);

private:
    // The sign-in's database, once open; what was recorded before is written then.
    LRSKeyValueStore* open();
    bool isKnown(LRSKeyValueStore& store, const std::string& key, const std::string& msgID) const;
    void record(LRSKeyValueStore& store, const std::string& key);
    // Forgets the oldest beyond the bound once they pass it by the slack.
    void trim(LRSKeyValueStore& store);

    const std::size_t maxKept_;
    std::shared_ptr<LRSKeyValueStore> store_;
    std::size_t count_ = 0;  // the rows of kTable
    bool hasEarlier_ = false;
    // Recorded before the database was open, oldest first.
    std::vector<std::string> pending_;
    std::unordered_set<std::string> pendingKeys_;
};

}  // namespace quelto
