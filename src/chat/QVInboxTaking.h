#pragma once
// What the chat queue keeps while it takes what arrives, the push inbox's batches and a drain's
// pages: whether a turn is asked, what holds the inbox meanwhile, the event carriers handed to
// the main thread and not recorded yet, and the messages shown whose transaction did not commit.
// The chat queue's own, but for asking a turn, which any thread may.

#include <atomic>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace quelto {

class QVInboxTaking {
public:
    // Any thread: true when this asks for a turn (none is asked and not begun).
    bool askTurn() { return !turnAsked_.exchange(true); }
    void turnBegins() { turnAsked_.store(false); }

    // Events handed to the main thread, or a batch waiting for its next try, hold the inbox.
    bool holds() const { return eventsRunning_ || retryWaiting_; }
    void eventsRunning(bool running) { eventsRunning_ = running; }
    void retryWaiting(bool waiting) { retryWaiting_ = waiting; }

    // A carrier's key: false when it is in hand already (run, not yet recorded).
    bool takeInHand(const std::string& key) { return carriersInHand_.insert(key).second; }
    void letGo(const std::string& key) { carriersInHand_.erase(key); }

    // The messages a transaction of received messages puts into windows, by their keys: noted
    // while it runs, and kept as shown but not stored when it did not commit (their number).
    void transactionBegins();
    void noteAppended(std::string key);
    std::size_t transactionEnded(bool committed);
    // Whether the message of that key is shown and not stored; forgotten once asked.
    bool takeUnstored(const std::string& key);

    // At a logout: what the inbox holds stays there for the user's next sign-in.
    void forget();

private:
    std::atomic<bool> turnAsked_{false};
    bool eventsRunning_ = false;
    bool retryWaiting_ = false;
    std::unordered_set<std::string> carriersInHand_;
    bool collectingAppended_ = false;
    std::vector<std::string> appendedInTransaction_;
    std::unordered_set<std::string> unstored_;
};

}  // namespace quelto
