// Sending chat messages against the fake server: what each kind of message sends, the upload of
// its picture or voice clip, the outcome written into the message and its row, the failures,
// the manager's side (separators, sounds, order, forwarding, resending), and answers that come
// for a message or a chat deleted meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ChatTesting.h"
#include "chat/QVMessageTask.h"
#include "core/ALAssetsHelper.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVTaskManager.h"
#include "core/QVUtils.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/JsonText.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAssetsLibrary.h"
#include "services/HTTPSession.h"
#include "services/Reachability.h"
#include "services/SystemSoundPlayer.h"
#include "support/RestTest.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

using testing::chatWith;
using testing::FakeResponse;
using testing::kGroup;
using testing::kMe;
using testing::kPeer;
using testing::windowShape;
using testing::wireTime;

// Larger than 32 bits can hold: cut to 32 bits it would become 705032716, and the share_id check
// would fail.
constexpr std::int64_t kSharedPostID = 5000000012;
// The server's time is nine seconds after the test clock's 12:00:00, so the two can be told apart
// in a stored row.
const char* const kSentAnswer = R"({"meta":{"code":200},"data":{"send_time":"2015-03-20T12:00:09Z"}})";

// A signed-in user with a database, one listed chat, and a server that accepts messages until a
// test routes otherwise. Sending goes through the manager, which shows and stores the message and
// hands it to a send operation; keepSends cuts the path there, so either half can be tested alone.
// Outcomes are written off the main thread, so tests wait for them and read messages on the chat
// queue.
class MessageSendTest : public testing::RestTest {
protected:
    // Signing in comes first, since the chat is inserted for that user and stored in that
    // database. The clock is set before anything is sent, so times are the same on each run.
    MessageSendTest() {
        testing::signInWithDatabase(kMe);
        world.clock().setNow(*IOS8601::dateFromISO8601("2015-03-20T12:00:00Z"));
        chat = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer));
        server.route("POST", "/message/", FakeResponse::json(kSentAnswer));
        tokenExpiry = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [this](const Notification&) { ++tokenExpiries; });
    }

    // Lets the answers already taken finish, and what they posted for the screens arrive.
    void settle() {
        // The order follows the answer: the callback queue may pass work to the chat queue, and
        // both may post to the main loop. Pumping the loop first would miss what the queues post
        // afterwards.
        NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
        chats.onChatQueue([] {});
        world.loop().pump();
    }

    // Messages handed to the send operation are kept here instead of being sent.
    // Texts "A" at 10:00 and "B" that many minutes later, sent into the chat and kept from their
    // sends.
    std::pair<std::shared_ptr<QVMessage>, std::shared_ptr<QVMessage>> sendTwoTexts(int minutesApart) {
        // The sends are cut off before the first message, so both stay in the sending state and
        // the server hears nothing.
        keepSends();
        auto first = textMessage("A");
        // Fixed ids make the window's shape readable, as in S, A, B, where S is a separator.
        first->msg_id = "A";
        first->send_time = wireTime(10, 0);
        auto second = textMessage("B");
        second->msg_id = "B";
        // The distance decides the separators: 1 minute gives S, A, B and 30 minutes give S, A, S,
        // B.
        second->send_time = wireTime(10, minutesApart);
        chats.sendMessage(first, chat);
        chats.sendMessage(second, chat);
        return {first, second};
    }

    // The manager still shows and stores the message; just the hand-over to the send operation is
    // replaced. Setting a null inserter brings the real send back.
    void keepSends() {
        chats.setMessageTaskInserter([this](const auto& message, const auto&) { kept.push_back(message); });
    }

    // The state is read on the chat queue because a send may be writing it at the same moment. An
    // empty state means sent.
    std::optional<std::int32_t> stateOf(const std::shared_ptr<QVMessage>& message) {
        return chats.onChatQueue([&] { return message->messageState; });
    }

    // Waits for either outcome, sent or failed, so it does not suit a message that is meant to
    // stay in the sending state. A failed wait ends this helper but not the test that called it.
    void waitForOutcome(const std::shared_ptr<QVMessage>& message) {
        ASSERT_TRUE(world.runUntil([&] { return stateOf(message) != QVMessage::kStateSending; }));
        settle();
    }

    void sendAndWait(const std::shared_ptr<QVMessage>& message) {
        chats.sendMessage(message, chat);
        waitForOutcome(message);
    }

    // Gives the row as it stands in the chat's own message table, or null when there is none.
    nlohmann::json storedRow(const QVConversation& conversation, const std::string& msgID) {
        const auto text = database.dbStore()->getStringById(msgID, *QVDBManager::getMessageDBName(conversation));
        return text ? parseJsonText(*text) : nlohmann::json();
    }

    // A chat has one row in the shared conversation table, under its id; null stands for a deleted
    // chat.
    nlohmann::json storedChatRow(const QVConversation& conversation) {
        const auto text = database.dbStore()->getStringById(conversation.id, QVDBManager::kConversationTable);
        return text ? parseJsonText(*text) : nlohmann::json();
    }

    // In order of arrival, each as method and path, such as "POST /file/upload/".
    std::vector<std::string> paths() const {
        std::vector<std::string> sent;
        for (const auto& request : server.requests()) {
            sent.push_back(request.method + " " + request.path);
        }
        return sent;
    }

    // Searched from the newest back, so requests of other kinds that came later do not matter.
    // Null when no message was posted.
    nlohmann::json lastMessageBody() const {
        const auto requests = server.requests();
        for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
            if (request->path == "/message/") {
                return nlohmann::json::parse(request->body);
            }
        }
        return nullptr;
    }

    // For "file1" the registration grants /store/file1?sig=abc, while the upload is accepted at
    // /store/file1, since a route goes by the path without its query.
    void routeUploadOf(const std::string& name) {
        server.route("POST", "/file/upload/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + storeURL(name) +
                                        R"(?sig=abc"}]})"));
        server.routeUpload("/store/" + name);
    }

    // The address without its query, which is the form a posted message should carry.
    std::string storeURL(const std::string& name) const { return server.baseURL() + "/store/" + name; }

    // A small JPEG in the camera cache, as the camera leaves a photo.
    static std::string cameraPicture() {
        const std::string path = *QVFileCache::sharedInstance().generateCameraCacheFilePath();
        testing::writeFile(path, ImageCodec::encodeJPEG(testing::noiseBitmap(40, 30), 0.9));
        return path;
    }

    // A recorded voice clip's file and its media file.
    std::shared_ptr<QVMediaFile> voiceClip() {
        const std::filesystem::path folder = world.context().home().documents() / "Audio_Record";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / "clip.amr";
        testing::writeFile(path, std::vector<std::uint8_t>(321, 7));
        auto voice = std::make_shared<QVMediaFile>();
        // A negative id marks the clip as known on the device alone; it is still in the posted
        // body and gives way to the server's id with the answer.
        voice->id = -5;
        voice->type = "2";
        voice->localURL = path.string();
        // Equal to the 321 bytes written above, because the registration is checked against the
        // real length of the file.
        voice->size = 321;
        voice->duration = 2000;
        return voice;
    }

    std::shared_ptr<QVMessage> textMessage(const std::string& text = "你好") const {
        return QVMessage::generateOutTextMessage(text, kPeer, QVConversation::kSingleChat);
    }

    // Starts from a text message and clears the text, so the posted body has no text field beside
    // its media_files.
    std::shared_ptr<QVMessage> messageWithFile(std::int32_t contentType, std::shared_ptr<QVMediaFile> file) const {
        auto message = textMessage();
        message->text.reset();
        message->content_type = contentType;
        message->media_files = {std::move(file)};
        return message;
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
    QVDBManager& database = QVDBManager::sharedInstance();
    std::shared_ptr<QVConversation> chat;
    std::vector<std::shared_ptr<QVMessage>> kept;
    int tokenExpiries = 0;
    ObserverToken tokenExpiry;
};

// The two kinds go as strings while the receiver goes as a number. The result is compared with the
// whole body, so a field too many fails a test just as a missing one does.
nlohmann::json messageBody(const QVMessage& message, nlohmann::json extra) {
    nlohmann::json body = {{"msg_id", *message.msg_id},
                           {"type", std::to_string(*message.type)},
                           {"content_type", std::to_string(*message.content_type)},
                           {"receiver_id", *message.receiver_id}};
    body.update(extra);
    return body;
}

// Six messages that need no upload, so each makes one request. Their bodies are compared whole
// with the common fields plus those of the kind.
TEST_F(MessageSendTest, EachKindOfMessageIsPostedWithItsOwnFields) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = kSharedPostID;
    post->type = QVPublishAtom::kTypeBlog;
    QVGroup group;
    group.id = kGroup;
    group.group_name.set("徒步");
    auto picture = std::make_shared<QVMediaFile>();
    picture->id = 900;
    picture->type = "0";
    picture->url = "https://files.example/p.jpg";
    picture->thumbnail_url = "https://files.example/p_small.jpg";
    picture->image_width = 40;
    picture->image_height = 30;
    picture->size = 1234;
    // A path that does not exist: reading the file would fail, and sending the path would show in
    // the body.
    picture->localURL = "/elsewhere/p.jpg";
    auto voice = voiceClip();
    // The id and address turn the recorded clip into one that was sent before, so its file is not
    // uploaded although it is there.
    voice->id = 901;
    voice->url = "https://files.example/v.amr";
    voice->uploadURL = "https://files.example/v.amr?signature=secret";

    // The group's chat has to be listed too, since a message to an unlisted chat is dropped.
    const auto groupChat = chats.insertConversation(chatWith(QVConversation::kGroupChat, kMe, kGroup));
    struct Case {
        const char* name;
        std::shared_ptr<QVMessage> message;
        nlohmann::json fields;
    };
    const auto text = textMessage();
    const auto groupText = QVMessage::generateOutTextMessage("大家好", kGroup, QVConversation::kGroupChat);
    const auto sharedPost = QVMessage::generateOutPublishMessage(*post, kPeer, QVConversation::kSingleChat);
    const auto sharedGroup = QVMessage::generateOutGroupMessage(group, kPeer, QVConversation::kSingleChat);
    const auto forwardedPicture = messageWithFile(QVMessage::kPictureContent, picture);
    const auto forwardedVoice = messageWithFile(QVMessage::kVoiceContent, voice);
    const Case cases[] = {
        {"text", text, {{"text", "你好"}}},
        {"text to a group", groupText, {{"text", "大家好"}}},
        {"shared post", sharedPost, {{"share_id", kSharedPostID}}},
        {"shared group", sharedGroup, {{"share_id", kGroup}, {"obj_type", "0"}}},
        // Files with a server address go as they are: no registration, no PUT, and never the
        // device's path or the signed upload address.
        {"picture sent before",
         forwardedPicture,
         {{"media_files",
           {{{"id", 900},
             {"type", "0"},
             {"image_height", 30},
             {"image_width", 40},
             {"size", 1234},
             {"url", "https://files.example/p.jpg"},
             {"thumbnail_url", "https://files.example/p_small.jpg"}}}}}},
        {"voice sent before",
         forwardedVoice,
         {{"media_files",
           {{{"id", 901}, {"type", "2"}, {"size", 321}, {"duration", 2000}, {"url", "https://files.example/v.amr"}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.requestCount();
        // The group text goes to its own chat; the other messages are all addressed to the peer of
        // the fixture's chat.
        chats.sendMessage(c.message, c.message == groupText ? groupChat : chat);
        waitForOutcome(c.message);
        EXPECT_EQ(server.requestCount() - before, 1u);
        EXPECT_EQ(lastMessageBody(), messageBody(*c.message, c.fields));
        EXPECT_FALSE(stateOf(c.message)) << "sent";
    }
    // Read from the last case, the voice message, which goes to the peer.
    EXPECT_EQ(lastMessageBody()["receiver_id"].get<std::int64_t>(), kPeer) << "a number, all 64 bits";
}

// A picture (from the camera or the album) or a voice clip is registered, PUT to the granted
// address, and posted with the address cut at its "?": a picture takes it as its url, thumbnail
// and upload address, a voice clip as its url only, keeping the signed address on the device.
TEST_F(MessageSendTest, AFileIsUploadedThenPostedWithItsAddressCutAtTheQuery) {
    // Access to the album has to be granted before the asset is asked for, and the picture has to
    // be in the album folder by then.
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    testing::writeFile(ALAssetsLibrary::albumFolder() / "album.jpg",
                       ImageCodec::encodeJPEG(testing::noiseBitmap(64, 48, 3), 0.9));
    const auto asset =
        ALAssetsHelper::retrieveAssetFromAssetURL(*ALAssetsLibrary::assetURLForFileName("album.jpg"));
    ASSERT_TRUE(asset);
    struct Case {
        const char* name;
        std::shared_ptr<QVMessage> message;
        bool picture;
        const char* mediaType;
    };
    const Case cases[] = {
        {"camera picture", QVMessage::generateOutImageFromLocalFileMessage(cameraPicture(), kPeer, 0), true,
         "image/jpeg"},
        {"album picture", QVMessage::generateOutImageMessage(asset, kPeer, 0), true, "image/jpeg"},
        {"voice clip", messageWithFile(QVMessage::kVoiceContent, voiceClip()), false, "audio/amr"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case gives it an address of its own, so an earlier route or answer
        // cannot satisfy a later one.
        const std::string name = "file" + std::to_string(++n);
        routeUploadOf(name);
        const std::string address = storeURL(name);
        // The answer names the file by its address without the query. That is what the operation
        // compares to find the file whose id it takes over.
        server.route("POST", "/message/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":{"send_time":"2015-03-20T12:00:09Z",
                                            "media_files":[{"id":7000000001,"url":")" + address + R"("}]}})"));
        const std::size_t before = server.requestCount();
        sendAndWait(c.message);

        const auto requests = server.requests();
        // The three are the registration, the upload and the message, in that order. The check
        // must stop the test, as the lines below index into the list.
        ASSERT_EQ(requests.size() - before, 3u);
        // The file is copied on the chat queue, so its fields can be read here without racing a
        // send that writes them.
        const auto file = chats.onChatQueue([&] { return std::make_shared<QVMediaFile>(*c.message->media_files[0]); });
        ASSERT_TRUE(file->localURL);
        EXPECT_TRUE(world.context().home().contains(*file->localURL)) << "an album picture is cached in the home";
        // The checksum is taken from the file on disk, so an album picture is measured as cached
        // and not as it lay in the album.
        const std::string md5 = *QVUtils::fileMD5(*file->localURL);
        const auto size = std::filesystem::file_size(*file->localURL);
        EXPECT_EQ(file->size, size);
        // What is registered must match what is uploaded: the same type, checksum and size come
        // again in the headers of the upload.
        EXPECT_EQ(nlohmann::json::parse(requests[before].body),
                  (nlohmann::json{{"files", {{{"id", "1"}, {"media_type", c.mediaType}, {"md5", md5}, {"size", size}}}}}));
        const auto& put = requests[before + 1];
        EXPECT_EQ(put.method + " " + put.path, "PUT /store/" + name);
        EXPECT_EQ(put.headers.value("Content-Type"), c.mediaType);
        EXPECT_EQ(put.headers.value("Content-MD5"), md5);
        EXPECT_EQ(put.headers.value("Content-Length"), std::to_string(size));
        // The signed address is the permission for the upload, so the user's own sign-in is not
        // sent along.
        EXPECT_TRUE(put.headers.value("Authorization").empty());

        EXPECT_EQ(file->url, address);
        EXPECT_EQ(file->id, 7000000001) << "the server's id, matched by the address";
        const nlohmann::json sent = lastMessageBody()["media_files"][0];
        EXPECT_EQ(sent["url"], address);
        if (c.picture) {
            EXPECT_EQ(file->thumbnail_url, address);
            EXPECT_EQ(file->uploadURL, address);
            EXPECT_EQ(sent["thumbnail_url"], address);
        } else {
            EXPECT_FALSE(file->thumbnail_url);
            EXPECT_EQ(file->uploadURL, address + "?sig=abc");
            // The body still has the id -5 although the file now has the server's, because that id
            // arrives with the answer to this very request.
            EXPECT_EQ(sent, (nlohmann::json{{"id", -5}, {"type", "2"}, {"size", 321}, {"duration", 2000}, {"url", address}}));
        }
    }
}

// The clips already have an address, so the answer to the message alone decides what is stored.
// The code 201 counts as accepted, as 200 does.
TEST_F(MessageSendTest, ASentMessageIsStoredWithoutStateWithTheServersTimeAndTheIdOfItsFile) {
    struct Case {
        const char* name;
        std::string answerFiles;
        std::int64_t id;
    };
    // In the first case the matching file comes second, so taking the id by position would give 1.
    // In the second no address matches, so the clip keeps 901.
    const Case cases[] = {
        {"the file at the same address", R"([{"id":1,"url":"https://other"},{"id":7000000002,"url":"U"}])", 7000000002},
        {"no file at its address", R"([{"id":1,"url":"https://other"}])", 901},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto voice = voiceClip();
        voice->id = 901;
        voice->url = "U";
        const auto message = messageWithFile(QVMessage::kVoiceContent, voice);
        server.route("POST", "/message/",
                     FakeResponse::json(R"({"meta":{"code":201},"data":{"send_time":"2015-03-20T12:00:09Z",
                                            "media_files":)" + c.answerFiles + "}}"));
        sendAndWait(message);
        const nlohmann::json row = storedRow(*chat, *message->msg_id);
        EXPECT_FALSE(row.contains("messageState"));
        EXPECT_EQ(row["send_time"], "2015-03-20T12:00:09Z");
        EXPECT_EQ(row["media_files"][0]["id"], c.id);
    }
    // The chat's row counts the whole window, separators included. The test waits for it, since
    // the row may be written after the message's outcome is visible.
    const std::size_t window = chats.getMessages(*chat).size();
    EXPECT_TRUE(world.runUntil([&] { return storedChatRow(*chat)["messagesCount"] == window; }));
}

// Each case breaks one step and lists the requests up to and including that step. A further entry
// would mean the send went on after the failure.
TEST_F(MessageSendTest, AFailedStepFailsTheMessageAndNothingAfterItIsSent) {
    struct Case {
        const char* name;
        bool voice;
        std::function<void()> arrange;
        std::vector<std::string> requests;
        int tokenExpiries;
    };
    // The text alone is as long as the limit, so the JSON around it takes the answer over. It must
    // fail despite its code 200.
    const std::string tooLong = R"({"meta":{"code":200},"data":{"text":")" + std::string(QVMessageTask::kMaxAnswerBytes, 'x') + "\"}}";
    const Case cases[] = {
        {"no network", false, [] { Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable); },
         {}, 0},
        {"refused", false, [&] { server.route("POST", "/message/", FakeResponse::json(R"({"meta":{"code":403}})")); },
         {"POST /message/"}, 0},
        {"sign-in expired", false,
         [&] { server.route("POST", "/message/", FakeResponse::json(R"({"meta":{"code":401}})", 401)); },
         {"POST /message/"}, 1},
        {"answer too long", false, [&] { server.route("POST", "/message/", FakeResponse::json(tooLong)); },
         {"POST /message/"}, 0},
        {"no network for the clip", true,
         [] { Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable); }, {}, 0},
        {"registration expired", true,
         [&] { server.route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":401}})", 401)); },
         {"POST /file/upload/"}, 1},
        {"nothing granted", true,
         [&] { server.route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":200},"data":[]})")); },
         {"POST /file/upload/"}, 0},
        {"not stored", true,
         [&] {
             // The address is granted but the upload fails once. One PUT in the expected list
             // shows that it is not tried again and that no message follows.
             routeUploadOf("clip.amr");
             server.routeUpload("/store/clip.amr", {.failures = 1});
         },
         {"POST /file/upload/", "PUT /store/clip.amr"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The network and the message route are put back before arrange, which then overrides what
        // its case needs. The other order would undo the case.
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        server.route("POST", "/message/", FakeResponse::json(kSentAnswer));
        c.arrange();
        tokenExpiries = 0;
        const std::size_t before = server.requestCount();
        const auto message = c.voice ? messageWithFile(QVMessage::kVoiceContent, voiceClip()) : textMessage();
        sendAndWait(message);
        const auto all = paths();
        // Just the requests made since this case began, so the earlier cases do not show.
        EXPECT_EQ(std::vector(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.requests);
        EXPECT_EQ(stateOf(message), QVMessage::kStateFailed);
        // The failure must be in the row as well as in the message, or it would be lost at the
        // next start.
        EXPECT_EQ(storedRow(*chat, *message->msg_id)["messageState"], QVMessage::kStateFailed);
        // Both answers with code 401 post the notice once, whether to the message or to the
        // registration; a 403 is a plain failure without it.
        EXPECT_EQ(tokenExpiries, c.tokenExpiries);
    }
}

// The operation on its own: one handle per outcome, success on the REST callback queue after the
// message holds the outcome, failure on the main thread.
TEST_F(MessageSendTest, TheOperationCallsOneHandleWhereEachBelongs) {
    // The manager stores the message but starts no send, so the operation made below is the one
    // that runs.
    keepSends();
    // The counters are atomic because the success handle runs on the callback queue while the main
    // thread is polling them.
    struct Heard {
        std::atomic<int> succeeded{0};
        std::atomic<int> failed{0};
        std::atomic<bool> rightThread{true};
    };
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        server.route("POST", "/message/",
                     FakeResponse::json(accepted ? kSentAnswer : R"({"meta":{"code":500}})"));
        const auto message = textMessage();
        chats.sendMessage(message, chat);
        Heard heard;
        auto task = QVMessageTask::initWithMessage(message, chat);
        task->setMessageSucceedHandle([&](const auto& sent, const auto&) {
            // The state is already empty when the handle is called, so a listener can rely on the
            // outcome from there.
            heard.rightThread = heard.rightThread && NetWorkCore::sharedInstance().getCallBackQueue().isCurrent() &&
                                !sent->messageState;
            ++heard.succeeded;
        });
        task->setMessageFailedHandle([&](const auto& failed, const auto&) {
            heard.rightThread = heard.rightThread && DispatchQueue::main().isCurrent() &&
                                chats.onChatQueue([&] { return failed->messageState; }) == QVMessage::kStateFailed;
            ++heard.failed;
        });
        // Put straight on the task queue, past the manager's replaced inserter.
        QVTaskManager::sharedInstance().insertTask(task);
        ASSERT_TRUE(world.runUntil([&] { return heard.succeeded + heard.failed > 0; }));
        // The wait ends at the first call; settling gives a second, wrong call the chance to be
        // counted before the checks.
        settle();
        EXPECT_EQ(heard.succeeded, accepted ? 1 : 0);
        EXPECT_EQ(heard.failed, accepted ? 0 : 1);
        EXPECT_TRUE(heard.rightThread);
    }
}

// Four messages the operation does not post: a share that is not of a group, and the video, alert
// and time kinds. The operation finishes without calling a handle or writing an outcome.
TEST_F(MessageSendTest, KindsThatAreNotSentStaySendingWithoutAHandle) {
    keepSends();
    QVGroup group;
    group.id = kGroup;
    auto notAGroup = QVMessage::generateOutGroupMessage(group, kPeer, 0);
    // The kind is a shared group, but the object's type is 1 where a posted group has 0, so the
    // operation has to look inside the text.
    notAGroup->text = R"({"obj_type":1,"obj":{"id":3}})";
    std::vector<std::shared_ptr<QVMessage>> messages{notAGroup};
    for (const std::int32_t contentType : {QVMessage::kVideoContent, QVMessage::kAlertContent, QVMessage::kTimeContent}) {
        messages.push_back(textMessage());
        messages.back()->content_type = contentType;
    }
    for (const auto& message : messages) {
        SCOPED_TRACE(*message->content_type);
        chats.sendMessage(message, chat);
        bool called = false;
        auto task = QVMessageTask::initWithMessage(message, chat);
        task->setMessageSucceedHandle([&](const auto&, const auto&) { called = true; });
        task->setMessageFailedHandle([&](const auto&, const auto&) { called = true; });
        QVTaskManager::sharedInstance().insertTask(task);
        // With no handle called and no outcome written, the end of the operation is what can be
        // waited for.
        ASSERT_TRUE(world.runUntil([&] { return task->isFinished(); }));
        settle();
        EXPECT_FALSE(called);
        EXPECT_EQ(stateOf(message), QVMessage::kStateSending);
        EXPECT_EQ(storedRow(*chat, *message->msg_id)["messageState"], QVMessage::kStateSending);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(MessageSendTest, NothingIsShownStoredOrSentForAChatThatIsNotListed) {
    // Made but not inserted into the manager, which is what makes it unlisted.
    const auto unlisted = chatWith(QVConversation::kSingleChat, kMe, kPeer + 1);
    const auto message = textMessage();
    chats.sendMessage(message, unlisted);
    auto existing = textMessage();
    chats.forwardMessage(existing, unlisted);
    settle();
    EXPECT_TRUE(chats.getMessages(*unlisted).empty());
    // Either no table or an empty one passes: both mean that no message was stored.
    EXPECT_FALSE(database.dbStore()->getAllItemsCountFromTable(*QVDBManager::getMessageDBName(*unlisted)).value_or(0));
    EXPECT_EQ(chats.getConversations().size(), 1u);
    // Dropping the message writes no outcome, so it is not marked as failed either.
    EXPECT_EQ(stateOf(message), QVMessage::kStateSending);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The first text opens the window and gets a separator before it. The second follows one minute
// later within the hour and gets none.
TEST_F(MessageSendTest, TheFirstMessageComesAfterASeparatorAndOneAMinuteLaterInTheSameHourDoesNot) {
    const auto sent = sendTwoTexts(1);
    const std::shared_ptr<QVMessage> first = sent.first;
    const std::shared_ptr<QVMessage> second = sent.second;
    settle();
    EXPECT_EQ(windowShape(chats.getMessages(*chat)), (std::vector<std::string>{"S", "A", "B"}));
    EXPECT_EQ(chat->messageOperation.get(), QVConversation::kOperationAdded);
    EXPECT_EQ(chats.onChatQueue([&] { return chat->newestMessage; }), second);
    EXPECT_EQ(kept, (std::vector{first, second})) << "each handed to its send, in order";
    for (const char* id : {"A", "B"}) {
        const nlohmann::json row = storedRow(*chat, id);
        // The rows are written as sending before any answer, which lets a later start find what
        // was still under way.
        EXPECT_EQ(row["messageState"], QVMessage::kStateSending) << id;
        EXPECT_EQ(row["unRead"], false) << id;
    }
    // Two texts and one separator: the count takes in separators.
    EXPECT_EQ(storedChatRow(*chat)["messagesCount"], 3);
}

// Sending follows the user's sound setting and brings its chat to the front; forwarding always
// sounds and leaves the order alone.
TEST_F(MessageSendTest, SendingSoundsAsTheUserChoseAndMovesItsChatForwardingAlwaysSoundsAndDoesNot) {
    keepSends();
    const auto other = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer + 1));
    const auto played = [] { return SystemSoundPlayer::sharedPlayer().playedSounds().size(); };
    for (const bool voice : {false, true}) {
        SCOPED_TRACE(voice ? "sounds on" : "sounds off");
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->voice = voice;
        GlobalData::sharedInstance().setUser(user);
        // The first round sends into the other chat and brings it to the front, which leaves the
        // fixture's chat second for the next round.
        const auto back = voice ? chat : other;  // the chat now second
        // Cleared before the send, so a true afterwards comes from this send and not from an
        // earlier move.
        chats.conversationOrderChanged.set(false);
        std::size_t before = played();
        chats.sendMessage(QVMessage::generateOutTextMessage("x", voice ? kPeer : kPeer + 1, 0), back);
        settle();
        EXPECT_EQ(chats.getConversations().front(), back);
        EXPECT_TRUE(chats.conversationOrderChanged.get());
        EXPECT_EQ(played() - before, voice ? 1u : 0u);

        const auto order = chats.getConversations();
        before = played();
        // Forwarded into the last chat, where a move to the front would change the order. In the
        // round with sounds off it still has to sound.
        chats.forwardMessage(textMessage(), order.back());
        settle();
        EXPECT_EQ(chats.getConversations(), order);
        EXPECT_EQ(played() - before, 1u);
        EXPECT_EQ(SystemSoundPlayer::sharedPlayer().playedSounds().back(), SystemSound::MessageSent);
    }
}

// Three refused kinds go first and must leave the chat empty; then a picture and a text go through
// to the same chat.
TEST_F(MessageSendTest, OnlyTextPicturesAndVoiceAreForwarded) {
    keepSends();
    auto picture = std::make_shared<QVMediaFile>();
    picture->id = 900;
    picture->type = "0";
    picture->url = "https://files.example/p.jpg";
    auto pictureMessage = messageWithFile(QVMessage::kPictureContent, picture);
    auto alert = QVMessage::generateAlertMessage("已加入");
    auto post = std::make_shared<QVPublishAtom>();
    post->id = kSharedPostID;
    QVGroup group;
    group.id = kGroup;
    const auto groupChat = chats.insertConversation(chatWith(QVConversation::kGroupChat, kMe, kGroup));
    for (const auto& refused : {alert, QVMessage::generateOutPublishMessage(*post, kPeer, 0),
                                QVMessage::generateOutGroupMessage(group, kPeer, 0)}) {
        chats.forwardMessage(refused, groupChat);
    }
    EXPECT_TRUE(chats.getMessages(*groupChat).empty());

    chats.forwardMessage(pictureMessage, groupChat);
    chats.forwardMessage(textMessage("转发"), groupChat);
    // Exactly the two accepted messages reached their send. The test stops otherwise, as the next
    // lines index into them.
    ASSERT_EQ(kept.size(), 2u);
    const auto& forwardedPicture = kept[0];
    // A forwarded message is a new one: it has its own id, and its receiver and kind are those of
    // the chat it goes to, not of the original.
    EXPECT_NE(forwardedPicture->msg_id, pictureMessage->msg_id);
    EXPECT_EQ(forwardedPicture->receiver_id, kGroup);
    EXPECT_EQ(forwardedPicture->type, QVConversation::kGroupChat);
    EXPECT_EQ(forwardedPicture->getImage()->url, picture->url);
    // Sending writes ids and addresses into the file, so sharing the object would change the
    // original message too.
    EXPECT_NE(forwardedPicture->getImage(), picture) << "its own copy of the file";
    EXPECT_EQ(kept[1]->text, "转发");
    // One separator, the picture and the text. The two are sent at the same clock time, so no
    // second separator comes between them.
    EXPECT_EQ(windowShape(chats.getMessages(*groupChat)).size(), 3u);
}

TEST_F(MessageSendTest, AResendKeepsTheMessagesPlaceAndReachesTheSendOperation) {
    // Half an hour apart, so each text has a separator of its own and a wrong move within the
    // window would change the shape.
    const auto sent = sendTwoTexts(30);
    const std::shared_ptr<QVMessage> first = sent.first;
    const std::shared_ptr<QVMessage> second = sent.second;
    // A chat that comes first, so a move would show.
    chats.updateConversationOrder(chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer + 1)));
    // The failure is written on the chat queue, where states belong, and updateMessage then brings
    // it into the row.
    chats.onChatQueue([&] { first->messageState = QVMessage::kStateFailed; });
    chats.updateMessage(*first, chat);
    const auto shape = windowShape(chats.getMessages(*chat));
    const auto order = chats.getConversations();
    ASSERT_EQ(shape, (std::vector<std::string>{"S", "A", "S", "B"}));

    chats.resendMessage(first, chat);
    // Checked without waiting, since the state has to change before resendMessage returns.
    EXPECT_EQ(stateOf(first), QVMessage::kStateSending) << "sending again at once";
    EXPECT_EQ(storedRow(*chat, "A")["messageState"], QVMessage::kStateSending);
    EXPECT_EQ(windowShape(chats.getMessages(*chat)), shape);
    EXPECT_EQ(chats.getConversations(), order);
    // The very same object is handed over again, not a copy with a new id.
    EXPECT_EQ(kept.back(), first);

    // Back to the real send, so the second resend goes to the server.
    chats.setMessageTaskInserter(nullptr);
    chats.resendMessage(first, chat);
    waitForOutcome(first);
    EXPECT_FALSE(stateOf(first));
    EXPECT_EQ(lastMessageBody()["msg_id"], "A");
    // The answer gives the time 12:00:09, later than B's 10:30, yet A stays before B.
    EXPECT_EQ(windowShape(chats.getMessages(*chat)), shape);
    EXPECT_FALSE(storedRow(*chat, "A").contains("messageState"));
    EXPECT_EQ(chats.getConversations(), order);
}

// One chat's lines go out one at a time, in the order written: the second is posted only once
// the first is answered, while another chat's line goes out beside them. Held requests take all
// but two of the service's connections, so a second line posted beside the first would take the
// last one, and the other chat's line could not go out.
TEST_F(MessageSendTest, AChatsLinesArePostedOneAtATimeWhileAnotherChatSendsBesideThem) {
    FakeResponse held = FakeResponse::json(kSentAnswer);
    held.held = true;
    server.route("GET", "/held/", held);
    server.route("POST", "/message/", held);
    // Fills all connections but two; with a limit of 6, for example, n would run from 0 to 3.
    // Adding 2 on the left avoids an unsigned value below zero.
    for (std::size_t n = 0; n + 2 < HTTPSession::kMaxConnectionsPerHost; ++n) {
        NetWorkCore::generateNetWorkHandle().send(
            HTTPMethod::GET, NetWorkCore::urlWithPath("/held/"), nullptr, [](const HTTPResponse&) {},
            [](const HTTPResponse&, const HTTPError&) {});
    }
    const auto otherChat = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer + 1));
    const auto first = textMessage("1");
    const auto second = textMessage("2");
    const auto other = QVMessage::generateOutTextMessage("other", kPeer + 1, QVConversation::kSingleChat);
    // The ids of the posted messages in order of arrival, leaving out the requests that fill the
    // connections.
    const auto posted = [&] {
        std::vector<std::string> ids;
        for (const auto& request : server.requests()) {
            if (request.path == "/message/") {
                ids.push_back(nlohmann::json::parse(request.body)["msg_id"]);
            }
        }
        return ids;
    };

    chats.sendMessage(first, chat);
    // The first must have arrived before the second is written, so that it is known which of the
    // two holds the line.
    ASSERT_TRUE(world.runUntil([&] { return posted() == std::vector{*first->msg_id}; }));
    chats.sendMessage(second, chat);
    // An empty task queue shows that the second has had its turn there. If it is not posted, it is
    // waiting for its chat's line and not for a free place.
    ASSERT_TRUE(world.runUntil([] { return QVTaskManager::sharedInstance().opQueue().operationCount() == 0; }));
    chats.sendMessage(other, otherChat);
    ASSERT_TRUE(world.runUntil([&] { return posted().size() == 2; }));
    // The other chat's message went out although it was written last, and the second is still
    // missing.
    EXPECT_EQ(posted(), (std::vector{*first->msg_id, *other->msg_id}));
    EXPECT_EQ(stateOf(second), QVMessage::kStateSending);

    // Answers the requests held so far. The second message is posted after that and held in turn,
    // which is why another release follows.
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return posted().size() == 3; }));
    EXPECT_FALSE(stateOf(first)) << "answered before the second went";
    server.release();
    waitForOutcome(second);
    waitForOutcome(other);
    EXPECT_EQ(posted(), (std::vector{*first->msg_id, *other->msg_id, *second->msg_id}));
    EXPECT_FALSE(stateOf(second));
}

// A line that ends without an answer lets its chat's next line go: one of a kind that is not
// sent, and one refused.
TEST_F(MessageSendTest, ALineThatEndsWithoutAnAnswerLetsTheNextGo) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "not sent");
        server.route("POST", "/message/", FakeResponse::json(refused ? R"({"meta":{"code":500}})" : kSentAnswer));
        const auto first = textMessage("first");
        if (!refused) {
            // A video is not posted, so no answer will ever come to pass the line on; the end of
            // its operation has to do that.
            first->content_type = QVMessage::kVideoContent;
        }
        const auto next = textMessage("next");
        chats.sendMessage(first, chat);
        chats.sendMessage(next, chat);
        // Waiting for the second is enough: it gets an outcome only if the first has let it go.
        waitForOutcome(next);
        // The video stays in the sending state, while the refused message has failed.
        EXPECT_EQ(stateOf(first), refused ? std::optional(QVMessage::kStateFailed) : QVMessage::kStateSending);
        // In the refused round the next message fails as well, since the server refuses it too;
        // that shows it was posted in its turn.
        EXPECT_EQ(stateOf(next), refused ? std::optional(QVMessage::kStateFailed) : std::nullopt);
    }
}

// The answer comes after the user deleted the message, or the whole chat: it is written into
// nothing, so neither the message's row nor the chat's table comes back.
TEST_F(MessageSendTest, AnAnswerForAMessageOrAChatDeletedMeanwhileWritesNothingBack) {
    FakeResponse held = FakeResponse::json(kSentAnswer);
    held.held = true;
    server.route("POST", "/message/", held);
    for (const bool wholeChat : {false, true}) {
        SCOPED_TRACE(wholeChat ? "chat deleted" : "message deleted");
        const auto conversation = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer));
        // The name is taken while the chat still exists, so its table can be looked up after the
        // deletion.
        const std::string table = *QVDBManager::getMessageDBName(*conversation);
        const auto message = textMessage("deleted");
        const auto survivor = textMessage("kept");
        const std::size_t before = server.requestCount();
        chats.sendMessage(message, conversation);
        chats.sendMessage(survivor, conversation);
        // One request although two messages were sent: the second waits for the answer to the
        // first. The deletion therefore falls while that answer is held.
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == before + 1; }));
        if (wholeChat) {
            chats.removeConversation(conversation);
        } else {
            chats.removeMessage(*message, conversation);
        }
        server.release();
        // The message object still gets its outcome; it is the database that must stay untouched.
        waitForOutcome(message);
        // The chat's next line goes once the first is answered.
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == before + 2; }));
        // The second message is held by the same route and needs a release of its own, even when
        // its chat is gone.
        server.release();
        waitForOutcome(survivor);
        world.loop().pump();
        EXPECT_FALSE(database.dbStore()->getStringById(*message->msg_id, table));
        if (wholeChat) {
            // An empty count means that there is no table at all, where an existing but empty one
            // would give 0.
            EXPECT_FALSE(database.dbStore()->getAllItemsCountFromTable(table)) << "no table made again";
            EXPECT_TRUE(storedChatRow(*conversation).is_null());
        } else {
            EXPECT_FALSE(storedRow(*conversation, *survivor->msg_id).contains("messageState")) << "the other one is sent";
            // The count in the chat's row has to match the window after the deletion, not the one
            // from before it.
            EXPECT_EQ(storedChatRow(*conversation)["messagesCount"], chats.getMessages(*conversation).size());
        }
    }
}

// The user signs out while the send waits for its turn on the task queue, or while its clip
// uploads: it stops quietly, posts nothing and leaves the message as it was.
TEST_F(MessageSendTest, ASendWhoseSignInEndedStopsBeforePostingAndWritesNothing) {
    // The registration is answered at once but the upload is held, so a clip stops in the middle
    // of its upload until the test releases it.
    server.route("POST", "/file/upload/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + storeURL("held.amr") +
                                    R"(?sig=abc"}]})"));
    FakeResponse held = FakeResponse::json("");
    held.held = true;
    server.route("PUT", "/store/held.amr", held);
    for (const bool whileQueued : {true, false}) {
        SCOPED_TRACE(whileQueued ? "while queued" : "while uploading");
        // The round before ended signed out, so the user is signed in again before anything is
        // sent.
        GlobalData::sharedInstance().logined.set(true);
        const std::size_t before = server.requestCount();
        std::promise<void> go;
        if (whileQueued) {
            // Five operations that wait fill the queue.
            std::shared_future<void> started = go.get_future().share();
            // Each operation waits on a copy of the same future, so one set_value frees them all.
            // Until then the send cannot start.
            for (std::size_t n = 0; n < QVTaskManager::kMaxConcurrentOperations; ++n) {
                QVTaskManager::sharedInstance().insertTask(
                    std::make_shared<BlockOperation>([started](const Operation&) { started.wait(); }));
            }
        }
        const auto message = whileQueued ? textMessage() : messageWithFile(QVMessage::kVoiceContent, voiceClip());
        chats.sendMessage(message, chat);
        if (!whileQueued) {
            // Two requests are the registration and the upload, so the clip is now waiting for the
            // answer to its PUT.
            ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == before + 2; }));
        }

        // The sign-in ends while the send is stuck, and just then is it let go. The other order
        // could let the send pass before the sign-out.
        GlobalData::sharedInstance().logined.set(false);
        if (whileQueued) {
            go.set_value();
        } else {
            server.release();
        }
        const char* stopped = whileQueued ? "message send stopped" : "media upload stopped";
        // Neither the state nor a handle tells of a quiet stop, so the log line is what the test
        // waits for.
        ASSERT_TRUE(world.runUntil([&] { return world.logContains(stopped); }));
        settle();
        // The clip's two requests were made before the sign-out; the queued text had made none.
        EXPECT_EQ(server.requestCount(), before + (whileQueued ? 0 : 2)) << "no message posted";
        EXPECT_EQ(stateOf(message), QVMessage::kStateSending);
        // The upload was answered, but its address must not be written into the clip. A text has
        // no clip and gives an empty value as well.
        EXPECT_FALSE(chats.onChatQueue([&] { return message->getAudio() ? message->getAudio()->url : std::nullopt; }));
    }
}

}  // namespace
}  // namespace quelto
