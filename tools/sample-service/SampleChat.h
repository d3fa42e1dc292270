#pragma once
// The chat side of the sample service (sample-chat.json beside the data set): push
// registrations, each user's queue of undelivered messages, sending, and the sample friends'
// replies.
//
//   POST /setting/push/     {"client_id": <id>} registers a push client for the signed-in user's
//                           sign-in (the token it came with); one of a sign-in that has ended
//                           meanwhile is told so (below) and refused with HTTP 401
//   POST /account/logout/   {"client_id": <id>} removes it
//   GET /message/?page_size=<n>   the oldest n messages waiting for the user (32 by default), in
//                           a list envelope; those returned leave the queue, so reading the
//                           first page again ends with an empty one
//   POST /message/          a text, picture, voice, shared post or shared group message as the
//                           client sends it; the message in "data" with the service's send_time
//                           and ids for its media files. It goes to its receivers: in a single
//                           chat the account it names, in a group chat the group's members who
//                           are accounts here, never back to the sender (a group message from
//                           someone not in the group is refused with HTTP 403, one to a group,
//                           post or shared group that does not exist with 404). A receiver gets
//                           a shared post's text as the post's JSON as that receiver sees it, a
//                           shared group's as its card. Sent to a friend of the sample user (a
//                           single chat), the friend answers a moment later: a voice message
//                           with a voice clip, anything else with a short text.
//
// A message for a user waits in the user's queue until a drain fetches it, and is also published,
// as a push payload ({"type": 0, "data": <message>}) at QoS 1, to every push client the user
// registered: the service cannot tell whether a live payload reached the phone, so the next drain
// brings it again and the client keeps one message per msg_id. A queue holds every message not
// fetched up to kMaxQueuedMessages, a bound against a runaway sender only: beyond it the oldest
// goes, and the service's log (standard error) says so. The sample friends' messages in the data
// file wait for the sample user from the start: texts in the single chats or in a group's chat,
// and a group's card.
//
// A sign-in of an account ends its earlier ones (signedInAgain): the push clients they registered
// are sent the in-app event 401 (signed in on another device) and forgotten. That event is pushed
// alone, never queued: the queue is the account's, and the new sign-in reads it.
//
// Bodies that do not fit answer HTTP 400 with meta.code 400. Requests arrive on the server's
// threads and the replies come from a thread of this class's own; the state is kept under one
// lock, and payloads are published outside it.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

class SamplePosts;

class SampleChat {
public:
    static constexpr std::size_t kMaxQueuedMessages = 10000;
    static constexpr std::size_t kMaxClientsPerUser = 8;
    static constexpr std::size_t kMaxTextBytes = 4000;
    static constexpr std::size_t kMaxIDBytes = 64;
    // The in-app event that tells a sign-in the account signed in on another device.
    static constexpr int kSignedInElsewhereEvent = 401;

    // Hands a payload to the broker for one push client; false when it could not.
    using Publish = std::function<bool(const std::string& clientID, const std::string& payload)>;
    // A route's work for a signed-in user, given that user's record.
    using UserHandler = sample::UserHandler;
    using Guard = sample::UserGuard;

    // Reads the file; `me` is the sample user, `friends` the sample user's friend records, who
    // send with the avatars of the posts' people (SamplePosts::withAvatar). Throws
    // std::runtime_error when the file is not a chat data set.
    SampleChat(const std::filesystem::path& file, const nlohmann::json& me, const nlohmann::json& friends,
               const SamplePosts& posts, Publish publish, std::chrono::system_clock::time_point now);
    // Stops the replies still to come.
    ~SampleChat();
    SampleChat(const SampleChat&) = delete;
    SampleChat& operator=(const SampleChat&) = delete;

    // What the chat asks of the rest of the service to pass a message on.
    struct Directory {
        // Whether the user of that id is an account here, which reads its queue.
        std::function<bool(long long userID)> isAccount;
        // The ids of the group's members, or none when there is no such group.
        std::function<std::optional<std::vector<long long>>(long long groupID)> membersOf;
        // The group as a shared group's card shows it, or none.
        std::function<std::optional<nlohmann::json>(long long groupID)> groupCard;
    };

    // Before the service starts. Without it no account gets a message (a sample friend still
    // answers) and a group message is refused.
    void setDirectory(Directory directory);

    // The service's own address: the voice replies' clips and the avatars of the messages
    // waiting from the start are made absolute with it. Before the service starts.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const Guard& signedIn);

    // Queues the message for the user and publishes it to the user's push clients; any thread.
    void deliver(long long userID, const nlohmann::json& message);
    // The same for an account here; nothing for anyone else, whose queue nobody reads.
    void deliverToAccount(long long userID, const nlohmann::json& message);
    // The user signed in anew, with the "Authorization" `signIn`: the push clients of the user's
    // other sign-ins are sent the event 401 and forgotten, and one that registers later with
    // another sign-in is told so at once; any thread.
    void signedInAgain(long long userID, const std::string& signIn);

    // The queues of messages not yet read (so the messages waiting from the start, once read,
    // do not come again) and the counters, and back; see SampleStateFile.
    nlohmann::json saved();
    void restore(const nlohmann::json& saved);
    // Where the queues and counters changed since the state file last took them, and what is
    // there now: a queue's messages by their msg_id.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place);

private:
    // A push client and the sign-in it was registered with (its "Authorization").
    struct Client {
        std::string id;
        std::string signIn;
    };
    struct Reply {
        std::chrono::steady_clock::time_point due;
        long long to;
        nlohmann::json from;
        bool inVoice;
    };

    nlohmann::json waitingMessage(const nlohmann::json& waiting, std::chrono::system_clock::time_point now) const;
    void registerClient(const nlohmann::json& user, const httplib::Request& request, httplib::Response& response);
    void removeClient(const nlohmann::json& user, const httplib::Request& request, httplib::Response& response);
    void readQueue(const nlohmann::json& user, const httplib::Request& request, httplib::Response& response);
    void send(const nlohmann::json& user, const httplib::Request& request, httplib::Response& response);
    // The stored form of a message the client sent, or none when the body does not fit.
    std::optional<nlohmann::json> sentMessage(const nlohmann::json& body, const nlohmann::json& sender);
    // The accounts the sender's message goes to, or a refusal (HTTP status and detail).
    struct Receivers {
        std::vector<long long> ids;
        int refusal = 0;
        std::string detail;
    };
    Receivers receiversOf(long long senderID, const nlohmann::json& message) const;
    // The message as the receiver reads it: a shared post's or group's text filled in; none when
    // the shared post or group is not there.
    std::optional<nlohmann::json> asReceived(const nlohmann::json& message, long long receiverID) const;
    // The sample user's friend with that id, or none.
    std::optional<nlohmann::json> friendOf(const nlohmann::json& user, long long id) const;
    void answerLater(long long to, const nlohmann::json& from, bool inVoice);
    void runReplies();
    // The next reply of a friend, as the friend was spoken to; under the lock.
    nlohmann::json replyOf(const Reply& reply);
    // Names a message of the user's queue (added or gone) among the changes. Under the lock.
    void changedInQueue(long long userID, const nlohmann::json& message);
    // Pushes the event 401 to each of the push clients; outside the lock.
    void tellSignInEnded(long long userID, const std::vector<Client>& clients);

    const nlohmann::json me_;
    const nlohmann::json friends_;
    const SamplePosts& posts_;
    const Publish publish_;
    Directory directory_;
    std::vector<std::string> replyTexts_;
    nlohmann::json voiceReply_;
    std::chrono::milliseconds replyDelay_{0};

    std::mutex mutex_;
    std::condition_variable repliesChanged_;
    std::map<long long, std::deque<nlohmann::json>> queues_;
    // The users whose queue has dropped a message since it was last read (logged once).
    std::set<long long> overflowing_;
    std::map<long long, std::vector<Client>> clients_;
    // Each user's latest sign-in (its "Authorization") this run saw; none before it saw one.
    std::map<long long, std::string> latestSignIns_;
    std::deque<Reply> replies_;
    std::size_t repliesMade_ = 0;
    long long lastMediaID_ = 0;
    bool stopping_ = false;
    SampleChanges changes_;
    std::thread replier_;
};

}  // namespace quelto
