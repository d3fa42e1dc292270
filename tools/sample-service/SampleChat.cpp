/*
 * Runs the chat of the sample service: guarded HTTP requests register push clients, send messages
 * and drain a queue of waiting messages per user. A sent message is checked and shaped, its
 * receivers are worked out, shared content is filled in for each of them, and every copy is queued
 * and then published. A message to a friend of the sample user also schedules a reply, which a
 * worker thread delivers the same way once its delay is over. One mutex guards the queues,
 * clients, pending replies and counters, and publishing works from copies after it is released.
 */
#include "sample-service/SampleChat.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SamplePosts.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerData;
using sample::answerList;
using sample::queryNumber;
using sample::refuse;
using sample::text;

constexpr int kDrainPageSize = 32;
constexpr int kMaxDrainPageSize = 100;
constexpr std::size_t kMaxURLBytes = 2048;
// The payload type of a chat message.
constexpr int kChatPayload = 0;
constexpr int kSingleChat = 0;
constexpr int kVoiceContentType = 3;
constexpr int kSharedPostContentType = 5;
constexpr int kGroupCardContentType = 6;
// The table below gives the same media type for content type "3". The two must change together, or
// the clips clients send and the clips friends answer with would differ in type.
constexpr const char* kVoiceMediaType = "2";

// The content types a client sends, and the media type each one's single file must have
// ("" for none).
const std::map<std::string, std::string>& sendableContentTypes() {
    static const std::map<std::string, std::string> types{
        {"0", ""}, {"1", "0"}, {"3", "2"}, {"5", ""}, {"6", ""}};
    return types;
}

// A file that gives no contents becomes a discarded value, which is not an object, so it fails the
// same check as a malformed one. `replies` must not be empty because replyOf takes a remainder by
// the number of texts.
json readChatData(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const bool complete = data.is_object() && data.contains("first_media_id") &&
                          data["first_media_id"].is_number_integer() && data.contains("reply_delay_ms") &&
                          data["reply_delay_ms"].is_number_unsigned() && data.contains("replies") &&
                          data["replies"].is_array() && !data["replies"].empty() && data.contains("waiting") &&
                          data["waiting"].is_array() && data.contains("voice_reply") &&
                          data["voice_reply"].is_object() && data["voice_reply"].value("url", json()).is_string() &&
                          data["voice_reply"].value("duration", json()).is_number_unsigned();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a chat data set");
    }
    return data;
}

// A record that is not an object, or has no integer id, yields 0. The object test comes first
// because value() throws on other JSON types.
long long idOf(const json& record) {
    const json id = record.is_object() ? record.value("id", json()) : json();
    return id.is_number_integer() ? id.get<long long>() : 0;
}

// The limit counts bytes, not characters: a two-byte UTF-8 letter uses up two of them. Empty text
// is refused too.
bool isBoundedText(const json& value, std::size_t limit) {
    return value.is_string() && !value.get<std::string>().empty() && value.get<std::string>().size() <= limit;
}

// A shared group's text: the share object of a group, holding its card.
std::string groupCardText(const json& card) { return jsonText(json{{"obj_type", 0}, {"obj", card}}); }

// Gives a plain text message in a single chat with a fresh msg_id. waitingMessage and replyOf
// start from it and overwrite the fields that differ for groups, cards and voice.
json chatMessage(const json& sender, long long receiverID, const std::string& messageText, const std::string& time) {
    return json{{"msg_id", NSUUID().UUIDString()},
                {"type", 0},
                {"content_type", 0},
                {"text", messageText},
                {"sender", sender},
                {"receiver_id", receiverID},
                {"send_time", time}};
}

}  // namespace

SampleChat::SampleChat(const std::filesystem::path& file, const json& me, const json& friends,
                       const SamplePosts& posts, Publish publish, std::chrono::system_clock::time_point now)
    : me_(me), friends_(friends), posts_(posts), publish_(std::move(publish)) {
    const json data = readChatData(file);
    // Ids are handed out by incrementing first, so the counter starts one below: with 500 in the
    // file it starts at 499 and the first media file gets 500.
    lastMediaID_ = data["first_media_id"].get<long long>() - 1;
    replyDelay_ = std::chrono::milliseconds(data["reply_delay_ms"].get<long long>());
    for (const json& reply : data["replies"]) {
        replyTexts_.push_back(text(reply));
    }
    voiceReply_ = json{{"type", kVoiceMediaType},
                       {"url", data["voice_reply"]["url"]},
                       {"duration", data["voice_reply"]["duration"]}};
    for (const json& waiting : data["waiting"]) {
        queues_[idOf(me_)].push_back(waitingMessage(waiting, now));
    }
    // The thread starts as the last step because the reply texts, the delay and the queues it
    // works with are filled above without the lock.
    replier_ = std::thread([this] { runReplies(); });
}

SampleChat::~SampleChat() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot test the flag, miss the notification and
        // then go to sleep for good. The join lets a delivery in progress finish; replies still
        // pending are dropped.
        stopping_ = true;
    }
    repliesChanged_.notify_all();
    replier_.join();
}

// A message of the data file: a text from a friend, in the chat with the sample user or in a
// group ("group": its id), or a group's card ("card": the group's public face).
json SampleChat::waitingMessage(const json& waiting, std::chrono::system_clock::time_point now) const {
    const json sender = waiting.is_object() ? waiting.value("from", json()) : json();
    const std::optional<json> from = friendOf(me_, sender.is_number_integer() ? sender.get<long long>() : 0);
    const json card = waiting.is_object() ? waiting.value("card", json()) : json();
    const json group = waiting.is_object() ? waiting.value("group", json()) : json();
    // A card takes the place of the text: when there is one, just its integer id is checked, since
    // the message's text is replaced with the card's JSON further down.
    const bool readable = card.is_null() ? isBoundedText(waiting.value("text", json()), kMaxTextBytes)
                                         : card.is_object() && card.value("id", json()).is_number_integer();
    if (!from || !readable || (!group.is_null() && !group.is_number_integer()) ||
        !NSUUID::fromString(text(waiting.value("msg_id", json())))) {
        throw std::runtime_error("sample service: a waiting message has no friend, text or card, or msg_id");
    }
    const std::string time = sample::resolveTime(text(waiting.value("send_time", json())), now);
    json message = chatMessage(*from, idOf(me_), card.is_null() ? waiting["text"] : json(""), time);
    // The file's own id replaces the random one from chatMessage, so a waiting message has the
    // same id at each start of the service.
    message["msg_id"] = waiting["msg_id"];
    if (group.is_number_integer()) {
        message["type"] = 1;
        message["receiver_id"] = group;
    }
    if (card.is_object()) {
        message["content_type"] = kGroupCardContentType;
        message["share_id"] = card["id"];
        message["text"] = groupCardText(card);
    }
    return message;
}

// Stored without the lock, and the request handlers read it without one, so it must be in place
// before the server's threads run.
void SampleChat::setDirectory(Directory directory) { directory_ = std::move(directory); }

void SampleChat::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    SampleMedia::makeAbsolute(voiceReply_, origin);
    // The senders' avatars and the cards' pictures are on this service's origin.
    for (auto& [user, queue] : queues_) {
        for (json& message : queue) {
            SampleMedia::makeAbsolute(message["sender"], origin);
            if (message["content_type"] == kGroupCardContentType) {
                // The card is kept as JSON text inside the message, so its addresses can be
                // changed only by parsing that text and writing it back.
                json card = parseJsonText(text(message["text"]));
                SampleMedia::makeAbsolute(card, origin);
                message["text"] = jsonText(card);
            }
        }
    }
}

void SampleChat::route(httplib::Server& server, const Guard& signedIn) {
    // Turns a member function into a handler that signedIn can wrap. The handlers capture `this`,
    // so the chat must outlive the server's use of these routes.
    const auto bind = [this](void (SampleChat::*work)(const json&, const httplib::Request&, httplib::Response&)) {
        return [this, work](const json& user, const httplib::Request& request, httplib::Response& response) {
            (this->*work)(user, request, response);
        };
    };
    server.Post("/setting/push/", signedIn(bind(&SampleChat::registerClient)));
    server.Post("/account/logout/", signedIn(bind(&SampleChat::removeClient)));
    server.Get("/message/", signedIn(bind(&SampleChat::readQueue)));
    server.Post("/message/", signedIn(bind(&SampleChat::send)));
}

void SampleChat::registerClient(const json& user, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const json clientID = body.is_object() ? body.value("client_id", json()) : json();
    if (!isBoundedText(clientID, kMaxIDBytes)) {
        refuse(response, 400, 400, "a client_id is needed");
        return;
    }
    const Client client{clientID.get<std::string>(), request.get_header_value("Authorization")};
    {
        std::lock_guard lock(mutex_);
        // A registration is taken when no sign-in was recorded for the user in this run, or when
        // its token is the latest one. The test and the insertion share one lock with
        // signedInAgain, so no new sign-in can slip in between and leave a client of an ended one
        // registered.
        const auto latest = latestSignIns_.find(idOf(user));
        if (latest == latestSignIns_.end() || latest->second == client.signIn) {
            std::vector<Client>& clients = clients_[idOf(user)];
            // An id registered again is removed first and added at the back with its current
            // sign-in, so it is not listed twice and counts as the newest. With eight other
            // clients kept, the first is then erased and eight remain.
            std::erase_if(clients, [&](const Client& kept) { return kept.id == client.id; });
            // The newest few are kept: a client that went away without a logout is forgotten in time.
            if (clients.size() >= kMaxClientsPerUser) {
                clients.erase(clients.begin());
            }
            clients.push_back(client);
            answerData(response, json("ok"));
            return;
        }
    }
    // Its sign-in ended while the registration was on its way.
    tellSignInEnded(idOf(user), {client});
    refuse(response, 401, 401, "the sign-in has ended");
}

void SampleChat::signedInAgain(long long userID, const std::string& signIn) {
    std::vector<Client> ended;
    {
        std::lock_guard lock(mutex_);
        latestSignIns_[userID] = signIn;
        std::vector<Client>& clients = clients_[userID];
        // Clients of the new sign-in move to the front and keep their order, which registerClient
        // relies on to find the oldest. The rest form the tail, which is copied out before it is
        // erased, so they can be told after the lock is released.
        const auto earlier = std::stable_partition(clients.begin(), clients.end(),
                                                   [&](const Client& client) { return client.signIn == signIn; });
        ended.assign(earlier, clients.end());
        clients.erase(earlier, clients.end());
    }
    tellSignInEnded(userID, ended);
}

void SampleChat::tellSignInEnded(long long userID, const std::vector<Client>& clients) {
    const std::string payload = jsonText(
        json{{"type", kChatPayload}, {"data", sample::eventCarrier(kSignedInElsewhereEvent, json::object(), userID)}});
    for (const Client& client : clients) {
        publish_(client.id, payload);
    }
}

void SampleChat::removeClient(const json& user, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const std::string clientID = body.is_object() ? text(body.value("client_id", json())) : "";
    std::lock_guard lock(mutex_);
    // An id that is not registered removes nothing and is still answered with ok, so a repeated
    // logout succeeds. The search covers the signed-in user's clients alone.
    std::erase_if(clients_[idOf(user)], [&](const Client& client) { return client.id == clientID; });
    answerData(response, json("ok"));
}

void SampleChat::readQueue(const json& user, const httplib::Request& request, httplib::Response& response) {
    const auto size = static_cast<std::size_t>(queryNumber(request, "page_size", kDrainPageSize, 1, kMaxDrainPageSize));
    json page = json::array();
    {
        std::lock_guard lock(mutex_);
        std::deque<json>& queue = queues_[idOf(user)];
        while (!queue.empty() && page.size() < size) {
            // The place is named before the message is moved out, because changedInQueue reads its
            // msg_id and a moved-from json is left null.
            changedInQueue(idOf(user), queue.front());
            page.push_back(std::move(queue.front()));
            queue.pop_front();
        }
        // Any read lets the next dropped message be logged again, even one that leaves messages
        // waiting.
        overflowing_.erase(idOf(user));
    }
    answerList(response, page);
}

void SampleChat::send(const json& user, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    // The sender as others see them.
    const std::optional<json> message = body.is_object() ? sentMessage(body, sample::personOf(user)) : std::nullopt;
    if (!message) {
        refuse(response, 400, 400, "the message does not fit its content type");
        return;
    }
    const Receivers receivers = receiversOf(idOf(user), *message);
    if (receivers.refusal != 0) {
        refuse(response, receivers.refusal, receivers.refusal, receivers.detail);
        return;
    }
    // Tried for the sender first, to learn that the shared post or group exists before anything is
    // queued. The filled-in copy is not used: the answer carries the stored message, which has a
    // share_id but no text for shared content.
    if (!asReceived(*message, idOf(user))) {
        refuse(response, 404, 404, "the shared post or group does not exist");
        return;
    }
    answerData(response, *message);
    for (const long long receiver : receivers.ids) {
        // A shared post deleted meanwhile goes to nobody more.
        if (const std::optional<json> received = asReceived(*message, receiver)) {
            deliver(receiver, *received);
        }
    }
    // The friend is looked up apart from the receivers, whose list is empty when the friend has no
    // account here, so the reply does not depend on that list. Group messages get no reply.
    if ((*message)["type"] == kSingleChat) {
        if (const std::optional<json> peer = friendOf(user, (*message)["receiver_id"].get<long long>())) {
            answerLater(idOf(user), *peer, (*message)["content_type"] == kVoiceContentType);
        }
    }
}

SampleChat::Receivers SampleChat::receiversOf(long long senderID, const json& message) const {
    const long long to = message["receiver_id"].get<long long>();
    // Either directory function may be unset. Without isAccount nobody counts as a reader, and
    // without membersOf each group looks missing and is refused with 404.
    const auto readsHere = [&](long long id) {
        return id != senderID && directory_.isAccount && directory_.isAccount(id);
    };
    Receivers receivers;
    if (message["type"] == kSingleChat) {
        // A receiver without an account is not an error: the list stays empty, the refusal stays
        // 0, and the sender is answered as usual.
        if (readsHere(to)) {
            receivers.ids.push_back(to);
        }
        return receivers;
    }
    const std::optional<std::vector<long long>> members =
        directory_.membersOf ? directory_.membersOf(to) : std::nullopt;
    if (!members) {
        return {{}, 404, "no such group"};
    }
    // Looked up in the full member list, since readsHere leaves the sender out. With members 1, 2
    // and 3, sender 1 and no account for 3, the message goes to 2 alone.
    if (std::find(members->begin(), members->end(), senderID) == members->end()) {
        return {{}, 403, "the sender is not in the group"};
    }
    std::copy_if(members->begin(), members->end(), std::back_inserter(receivers.ids), readsHere);
    return receivers;
}

std::optional<json> SampleChat::asReceived(const json& message, long long receiverID) const {
    // Each receiver gets a copy of its own, so a post as one user sees it does not end up in
    // another's message. Content types other than the two shared ones pass through unchanged.
    json received = message;
    const json shared = message.value("share_id", json());
    if (message["content_type"] == kSharedPostContentType) {
        const std::optional<json> post = posts_.post(text(shared), std::to_string(receiverID));
        if (!post) {
            return std::nullopt;
        }
        received["text"] = jsonText(*post);
    } else if (message["content_type"] == kGroupCardContentType) {
        const std::optional<json> card =
            directory_.groupCard ? directory_.groupCard(shared.get<long long>()) : std::nullopt;
        if (!card) {
            return std::nullopt;
        }
        received["text"] = groupCardText(*card);
    }
    return received;
}

std::optional<json> SampleChat::sentMessage(const json& body, const json& sender) {
    const std::string type = text(body.value("type", json()));
    const std::string contentType = text(body.value("content_type", json()));
    const auto kind = sendableContentTypes().find(contentType);
    const json receiver = body.value("receiver_id", json());
    if (!isBoundedText(body.value("msg_id", json()), kMaxIDBytes) || (type != "0" && type != "1") ||
        kind == sendableContentTypes().end() || !receiver.is_number_integer() || receiver.get<long long>() <= 0) {
        return std::nullopt;
    }
    // Neither stoi can throw: `type` is "0" or "1" and `contentType` is a key of the table, both
    // checked above.
    json message{{"msg_id", body["msg_id"]},
                 {"type", std::stoi(type)},
                 {"content_type", std::stoi(contentType)},
                 {"receiver_id", receiver},
                 {"sender", sender},
                 {"send_time", sample::nowText()}};
    if (contentType == "0") {
        if (!isBoundedText(body.value("text", json()), kMaxTextBytes)) {
            return std::nullopt;
        }
        message["text"] = body["text"];
    } else if (contentType == "5" || contentType == "6") {
        const json shared = body.value("share_id", json());
        if (!shared.is_number_integer() || (contentType == "6" && text(body.value("obj_type", json())) != "0")) {
            return std::nullopt;
        }
        message["share_id"] = shared;
    } else {
        // Content types "1" and "3" are the ones left, so the table asks for media type "0" or
        // "2". A voice message, for example, needs exactly one file of type "2" with a non-empty
        // url.
        const json files = body.value("media_files", json());
        if (!files.is_array() || files.size() != 1 || !files[0].is_object() ||
            text(files[0].value("type", json())) != kind->second || !isBoundedText(files[0].value("url", json()), kMaxURLBytes)) {
            return std::nullopt;
        }
        // The file as the service keeps it: its server id, and none of the device's own fields.
        json file{{"id", 0}};
        for (const char* key : {"type", "url", "thumbnail_url", "size", "duration", "image_width", "image_height"}) {
            if (files[0].contains(key)) {
                file[key] = files[0][key];
            }
        }
        // The id is taken after the last check, so a body refused in this method uses none up. The
        // lock also keeps two sends at the same time from getting the same id.
        std::lock_guard lock(mutex_);
        file["id"] = ++lastMediaID_;
        changes_.changed({"last_media_id"});
        message["media_files"] = json::array({file});
    }
    return message;
}

// The friend records belong to the sample user, so any other user gets none at once. A record
// counts only with status "0"; with another status it is passed over even when the id matches.
std::optional<json> SampleChat::friendOf(const json& user, long long id) const {
    if (idOf(user) != idOf(me_)) {
        return std::nullopt;
    }
    for (const json& record : friends_) {
        const json person = record.value("friend", json());
        if (text(record.value("status", json())) == "0" && idOf(person) == id) {
            return posts_.withAvatar(person);
        }
    }
    return std::nullopt;
}

void SampleChat::deliver(long long userID, const json& message) {
    std::vector<Client> clients;
    {
        // Takes the lock itself, so no caller may hold it: the mutex is not recursive. Queueing,
        // naming the change and copying the clients form one step, and publishing from the copy
        // keeps a slow broker from holding up other requests.
        std::lock_guard lock(mutex_);
        std::deque<json>& queue = queues_[userID];
        if (queue.size() >= kMaxQueuedMessages) {
            // Only a runaway sender gets here; the oldest goes, and the log says so once until the
            // queue is read.
            if (overflowing_.insert(userID).second) {
                std::cerr << "sample service: user " << userID << " has " << queue.size()
                          << " messages not fetched; the oldest are dropped until the queue is read" << std::endl;
            }
            // At 10000 waiting messages the oldest is named as changed and removed before the new
            // one is added, so the queue stays at 10000. Naming it comes first because its msg_id
            // is gone after the pop.
            changedInQueue(userID, queue.front());
            queue.pop_front();
        }
        queue.push_back(message);
        changedInQueue(userID, message);
        clients = clients_[userID];
    }
    const std::string payload = jsonText(json{{"type", kChatPayload}, {"data", message}});
    // What publish_ returns is not looked at: the message already waits in the queue, and the next
    // drain brings it in any case.
    for (const Client& client : clients) {
        publish_(client.id, payload);
    }
}

void SampleChat::deliverToAccount(long long userID, const json& message) {
    if (directory_.isAccount && directory_.isAccount(userID)) {
        deliver(userID, message);
    }
}

json SampleChat::saved() {
    std::lock_guard lock(mutex_);
    json queues = json::object();
    for (const auto& [user, queue] : queues_) {
        // Looking a user up with [] leaves empty queues in the map, and these are left out. User
        // ids become text because JSON object keys are strings; restore turns them back into
        // numbers.
        if (!queue.empty()) {
            queues[std::to_string(user)] = json(queue);
        }
    }
    // Push clients, latest sign-ins and pending replies are not part of the saved state, so they
    // start empty in a new run.
    return {{"queues", std::move(queues)}, {"last_media_id", lastMediaID_}, {"replies_made", repliesMade_}};
}

std::optional<json> SampleChat::savedAt(const json& place) {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "last_media_id") {
        return lastMediaID_;
    }
    if (path.at(0) == "replies_made") {
        return repliesMade_;
    }
    // Queue places have the form changedInQueue gives them, so the second step is a user id in
    // digits: ["queues", "7"] leads to the queue of user 7. A message no longer in it yields none,
    // which is how a removal shows.
    const auto queue = queues_.find(std::stoll(path.at(1)));
    return queue == queues_.end() ? std::nullopt : SampleChanges::itemIn(queue->second, place);
}

// An arrival and a removal name the same place; savedAt tells them apart by whether the message is
// still queued. `first` is false because new messages join the end of the queue.
void SampleChat::changedInQueue(long long userID, const json& message) {
    changes_.changedItem({"queues", std::to_string(userID)}, "msg_id", message.value("msg_id", json()), false);
}

void SampleChat::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    // A saved object without "queues" counts as one with no queues and empties them all. If
    // "queues" is there but is not an object, nothing is changed, the counters included.
    const json queues = saved.value("queues", json::object());
    if (!queues.is_object()) {
        return;
    }
    std::lock_guard lock(mutex_);
    queues_.clear();
    for (const auto& [user, queue] : queues.items()) {
        long long id = 0;
        const auto [end, error] = std::from_chars(user.data(), user.data() + user.size(), id);
        // from_chars stops at the first character that does not fit, so "12x" would give 12
        // without an error. Comparing the end position rejects such a key.
        if (error != std::errc() || end != user.data() + user.size() || !queue.is_array()) {
            continue;
        }
        std::deque<json>& kept = queues_[id];
        for (const json& message : queue) {
            if (message.is_object() && kept.size() < kMaxQueuedMessages) {
                kept.push_back(message);
            }
        }
        // Fewer messages are kept than were saved when some are not objects or the limit is
        // reached: of 10002 objects, the first 10000 are taken up.
        if (queue.size() > kept.size()) {
            std::cerr << "sample service: the saved queue of user " << id << " held " << queue.size()
                      << " messages; " << kept.size() << " taken up" << std::endl;
        }
    }
    // The larger value wins, so media ids do not go back below the data file's start. With a
    // counter of 899 from the file and 750 saved, it stays at 899.
    lastMediaID_ = std::max(lastMediaID_, saved.value("last_media_id", lastMediaID_));
    repliesMade_ = saved.value("replies_made", repliesMade_);
}

void SampleChat::answerLater(long long to, const json& from, bool inVoice) {
    {
        std::lock_guard lock(mutex_);
        // The due time is taken under the lock, so replies are queued in order of their due times.
        // runReplies relies on that when it looks at the front alone.
        replies_.push_back({std::chrono::steady_clock::now() + replyDelay_, to, from, inVoice});
    }
    repliesChanged_.notify_all();
}

void SampleChat::runReplies() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (replies_.empty()) {
            // Each wait is followed by a fresh pass through the loop, so a stop, a new reply or a
            // spurious wake-up is sorted out by testing the state again.
            repliesChanged_.wait(lock);
            continue;
        }
        // The delay is the same for all, so the first reply asked for is the first due.
        if (std::chrono::steady_clock::now() < replies_.front().due) {
            repliesChanged_.wait_until(lock, replies_.front().due);
            continue;
        }
        const Reply reply = std::move(replies_.front());
        replies_.pop_front();
        const json message = replyOf(reply);
        // deliver takes the same mutex and would deadlock if it were held here. The reply has
        // already left the deque, so others may add to it meanwhile.
        lock.unlock();
        deliver(reply.to, message);
        lock.lock();
    }
}

json SampleChat::replyOf(const Reply& reply) {
    // Both counters are named although a reply moves just one; the other is journaled with the
    // value it has. Naming them before the increment does no harm, because savedAt needs the lock
    // held here to read them.
    changes_.changed({"replies_made"});
    changes_.changed({"last_media_id"});
    if (!reply.inVoice) {
        // The texts are used in turn: with three of them, the fourth text reply has a count of 3,
        // and 3 % 3 = 0 gives the first again. Voice replies do not advance the count.
        return chatMessage(reply.from, reply.to, replyTexts_[repliesMade_++ % replyTexts_.size()], sample::nowText());
    }
    json message = chatMessage(reply.from, reply.to, "", sample::nowText());
    message.erase("text");
    message["content_type"] = kVoiceContentType;
    // A copy takes the new id, so the clip kept for later replies stays without one and each voice
    // reply gets its own.
    json clip = voiceReply_;
    clip["id"] = ++lastMediaID_;
    message["media_files"] = json::array({clip});
    return message;
}

}  // namespace quelto
