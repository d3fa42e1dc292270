// What the sample service answered outlasts it, however it stops: killed (kill -9) while it
// answers a stream of posts, comments and messages and started again over the same folder, it
// has every change it answered and gives no id twice. A state it cannot read is never written
// over: it is put aside under a name that says so, which file and what is wrong are said, and
// the service starts from its data set.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/SampleServiceFixture.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"
#include "services/HTTPClient.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using nlohmann::json;
using testing::ChildProcess;
using testing::TempDir;

const std::string kSample = std::string("Bearer ") + testing::kSampleToken;

// The service as scripts/run starts it, on a folder of its own and a state folder, killed and
// started again by the test.
class SampleStateKeptTest : public testing::SampleServiceTest {
protected:
    void startProgram() {
        std::filesystem::remove(folder_.path() / "address");
        program_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{QUELTO_SAMPLE_SERVICE_PROGRAM, "--folder", folder_.path().string(), "--state",
                                     state.path().string()},
            folder_.path() / "log");
        ASSERT_TRUE(world.runUntil([&] { return FileManager::readFile(folder_.path() / "address").has_value(); }))
            << FileManager::readFile(folder_.path() / "log").value_or("");
        baseURL_ = FileManager::readFile(folder_.path() / "address").value_or("");
        baseURL_.erase(baseURL_.find_last_not_of('\n') + 1);
    }

    void kill() { program_->stop(SIGKILL); }
    const std::string& baseURL() const { return baseURL_; }
    std::filesystem::path caFile() const { return folder_.path() / "certificate.pem"; }

    std::pair<json, int> askProgram(HTTPMethod method, const std::string& path, const json& body,
                                    const std::string& token) {
        return ask(baseURL_, caFile(), method, path, body, token);
    }

    // Sends `body` to `path` without waiting; `answered` gets the answer's data when it is 200.
    void send(HTTPMethod method, const std::string& path, const json& body, std::function<void(const json&)> answered,
              std::function<void()> done) {
        HTTPRequest request(method, baseURL_ + path);
        request.body = body.dump();
        request.headers.set("Content-Type", "application/json");
        request.headers.set("Authorization", kSample);
        HTTPClient client;
        client.setExtraCAFile(caFile());
        client.send(
            std::move(request),
            [answered, done](const HTTPResponse& response) {
                const json answer = parseJsonText(response.text);
                if (answer.is_object() && answer.value("meta", json()).value("code", 0) == 200) {
                    answered(answer.value("data", json()));
                }
                done();
            },
            [done](const HTTPResponse&, const HTTPError&) { done(); });
    }

    TempDir state;

private:
    TempDir folder_;
    std::unique_ptr<ChildProcess> program_;
    std::string baseURL_;
};

// Several kills in the middle of a stream of changes sent eight at a time: after each, the
// service started over the same folder has every post, comment and message it answered, and
// its new posts and comments take ids none of the answered ones had.
TEST_F(SampleStateKeptTest, AKilledServiceKeepsEveryChangeItAnsweredAndGivesNoIdTwice) {
    constexpr int kRuns = 3;
    constexpr int kAnswersBeforeTheKill = 24;
    constexpr int kAtOnce = 8;
    startProgram();
    const Account reader = signUp(baseURL(), caFile(), "13700137020");
    const json target = askProgram(HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "评论这里"}}, kSample)
                            .first.value("data", json());
    const std::string commentsPath = "/publish/" + std::to_string(target.value("id", 0LL)) + "/comment/";
    std::vector<json> posts;
    std::vector<json> comments;
    std::vector<std::string> messages;
    int sent = 0;
    for (int run = 0; run < kRuns; ++run) {
        int answers = 0;
        int inFlight = 0;
        bool killed = false;
        std::function<void()> next = [&] {
            if (killed) {
                return;
            }
            const std::string n = std::to_string(sent++);
            const auto keep = [&](std::vector<json>& into) {
                return [&into, &answers](const json& data) {
                    into.push_back(data);
                    ++answers;
                };
            };
            const auto done = [&] {
                --inFlight;
                next();
            };
            ++inFlight;
            if (sent % 3 == 0) {
                send(HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "第" + n + "条"}}, keep(posts), done);
            } else if (sent % 3 == 1) {
                send(HTTPMethod::POST, commentsPath, {{"object_type", 0}, {"text", "评论" + n}}, keep(comments), done);
            } else {
                const std::string id = NSUUID().UUIDString();
                const json message{{"msg_id", id},           {"type", "0"},         {"content_type", "0"},
                                   {"receiver_id", reader.id}, {"text", "消息" + n}};
                send(HTTPMethod::POST, "/message/", message,
                     [&messages, &answers, id](const json&) {
                         messages.push_back(id);
                         ++answers;
                     },
                     done);
            }
        };
        for (int i = 0; i < kAtOnce; ++i) {
            next();
        }
        ASSERT_TRUE(world.runUntil([&] { return answers >= kAnswersBeforeTheKill; }));
        killed = true;
        kill();
        ASSERT_TRUE(world.runUntil([&] { return inFlight == 0; }));
        startProgram();
    }

    std::set<long long> postIDs;
    for (const json& post : posts) {
        const long long id = post.value("id", 0LL);
        EXPECT_TRUE(postIDs.insert(id).second) << "post id " << id << " given twice";
        const json kept = askProgram(HTTPMethod::GET, "/publish/" + std::to_string(id) + "/", json(), kSample)
                              .first.value("data", json());
        EXPECT_EQ(kept.value("text_content", std::string()), post.value("text_content", std::string())) << id;
    }
    std::map<long long, std::string> listed;
    for (int page = 1;; ++page) {
        const json items = askProgram(HTTPMethod::GET, commentsPath + "?page_size=50&page=" + std::to_string(page),
                                      json(), kSample)
                               .first.value("data", json::array());
        if (items.empty()) {
            break;
        }
        for (const json& item : items) {
            listed[item.value("id", 0LL)] = item.value("text", std::string());
        }
    }
    std::set<long long> commentIDs;
    for (const json& comment : comments) {
        const long long id = comment.value("id", 0LL);
        EXPECT_TRUE(commentIDs.insert(id).second) << "comment id " << id << " given twice";
        EXPECT_EQ(listed[id], comment.value("text", std::string())) << id;
    }
    std::set<std::string> queued;
    for (const json& message : askProgram(HTTPMethod::GET, "/message/?page_size=100", json(), reader.token)
                                   .first.value("data", json::array())) {
        queued.insert(message.value("msg_id", std::string()));
    }
    for (const std::string& id : messages) {
        EXPECT_TRUE(queued.contains(id)) << "message " << id;
    }
    EXPECT_GE(posts.size() + comments.size() + messages.size(), std::size_t{kRuns * kAnswersBeforeTheKill});

    const json post = askProgram(HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "又一条"}}, kSample)
                          .first.value("data", json());
    EXPECT_FALSE(postIDs.contains(post.value("id", 0LL)));
    const json comment = askProgram(HTTPMethod::POST, commentsPath, {{"object_type", 0}, {"text", "又一条"}}, kSample)
                             .first.value("data", json());
    EXPECT_FALSE(commentIDs.contains(comment.value("id", 0LL)));
}

// A state the service cannot take up is put aside as it was and never written over; the
// service says which file and what is wrong and starts from its data set. A journal whose last
// change was cut short by a kill (never answered) is no damage: the rest is taken up.
TEST_F(SampleStateKeptTest, AStateThatCannotBeTakenUpIsPutAsideAndSaid) {
    // A state as a run leaves it: the messages waiting from the start read, a post made.
    long long made = 0;
    {
        SampleService first(stillData->dataFile(), certificate, nullptr, &publisher, 0, state.path());
        EXPECT_FALSE(data(first, "/message/?page_size=100", kSample).empty());
        made = ask(first, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "留下"}}, kSample)
                   .first["data"]
                   .value("id", 0LL);
    }
    const std::string whole = FileManager::readFile(state.path() / "state.json").value_or("");
    json wrongCounter = parseJsonText(whole);
    wrongCounter["comments"]["next_id"] = "12";
    // The state with another sequence number, as JSON text (a number past 64 bits signed too).
    const auto withSequence = [&](const std::string& number) {
        json other = parseJsonText(whole);
        other["sequence"] = 0;
        const std::string text = jsonText(other);
        const std::string zero = "\"sequence\":0";
        return text.substr(0, text.find(zero)) + "\"sequence\":" + number + text.substr(text.find(zero) + zero.size());
    };
    // A journal line after everything the state holds.
    const auto line = [](const std::string& changes) { return "{\"sequence\": 1000000, " + changes + "}\n"; };
    struct Case {
        const char* name;
        std::string stateText;
        std::optional<std::string> journal;
        const char* wrongFile;  // null: nothing is wrong
        const char* said;
    };
    const Case cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), std::nullopt, "state.json", "is cut short (parse error"},
        {"of another version", R"({"version": 99, "posts": {}})", std::nullopt, "state.json", "no state of version 1"},
        {"a counter of the wrong type", jsonText(wrongCounter), std::nullopt, "state.json",
         "comments.next_id is a text where a number belongs"},
        {"a journal line that is no JSON", whole, "{\"sequence\": 9, \"areas\"\n", "state.journal", "line 1 is cut short"},
        {"a journal's last change cut short", whole, "{\"sequence\": 9, \"areas\": {\"comm", nullptr, "cut short"},
        // No change can be numbered after these: the first would overflow, or pass the limit.
        {"a sequence at the top of its range", withSequence("9223372036854775807"), std::nullopt, "state.json",
         "holds sequence number 9223372036854775807, from which no change can be numbered"},
        {"a sequence past every signed number", withSequence("18446744073709551615"), std::nullopt, "state.json",
         "holds sequence number 18446744073709551615, from which no change can be numbered"},
        {"a sequence past the last number a change takes", withSequence("9007199254740992"), std::nullopt,
         "state.json", "holds sequence number 9007199254740992, from which no change can be numbered"},
        {"a negative sequence", withSequence("-1"), std::nullopt, "state.json", "holds no sequence number"},
        {"a journal line at the top of the range", whole,
         "{\"sequence\": 9223372036854775807, \"changes\": []}\n", "state.journal",
         "line 1 holds sequence number 9223372036854775807, from which no change can be numbered"},
        {"a journal line past the last number a change takes", whole,
         "{\"sequence\": 9007199254740992, \"changes\": []}\n", "state.journal",
         "line 1 holds sequence number 9007199254740992, from which no change can be numbered"},
        // What a journal line set is the journal's fault, not the state file's.
        {"a journal line of an older run setting a counter of the wrong type",
         whole, line(R"("areas": {"comments": {"next_id": "12"}})"), "state.journal: line 1",
         "comments.next_id is a text where a number belongs"},
        {"a journal change setting a counter of the wrong type", whole,
         line(R"("changes": [{"at": ["comments", "next_id"], "value": "12"}])"), "state.journal: line 1",
         "comments.next_id is a text where a number belongs"},
        {"a journal change where its state holds no object", whole,
         line(R"("changes": [{"at": ["posts", "next_id", "x"], "value": 1}])"), "state.journal: line 1",
         "does not fit the state: it changes posts.next_id.x where no object is"},
        {"a journal change of no place", whole, line(R"("changes": [{"at": "posts", "value": 1}])"),
         "state.journal: line 1", "does not fit the state: a change has no path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        std::filesystem::copy_file(state.path() / "start.json", folder.path() / "start.json");
        ASSERT_TRUE(FileManager::writeAtomically(folder.path() / "state.json", c.stateText));
        if (c.journal) {
            ASSERT_TRUE(FileManager::writeAtomically(folder.path() / "state.journal", *c.journal));
        }
        ::testing::internal::CaptureStderr();
        bool startedFresh = false;
        bool keptThePost = false;
        {
            SampleService service(stillData->dataFile(), certificate, nullptr, &publisher, 0, folder.path());
            startedFresh = !data(service, "/message/?page_size=100", kSample).empty();
            keptThePost = ask(service, HTTPMethod::GET, "/publish/" + std::to_string(made) + "/", json(), kSample)
                              .second == 200;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        std::map<std::string, std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".damaged-") != std::string::npos) {
                aside[name.substr(0, name.find(".damaged-"))] = FileManager::readFile(entry.path()).value_or("");
            }
        }
        if (!c.wrongFile) {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(keptThePost);
            EXPECT_FALSE(startedFresh);
            continue;
        }
        EXPECT_NE(said.find((folder.path() / c.wrongFile).string()), std::string::npos) << said;
        EXPECT_TRUE(startedFresh && !keptThePost) << "the data set's state";
        EXPECT_EQ(aside["state.json"], c.stateText) << "kept as it was, though the service wrote its own since";
        EXPECT_EQ(aside.contains("state.journal"), c.journal.has_value());
        if (c.journal) {
            EXPECT_EQ(aside["state.journal"], *c.journal);
        }
    }
}

}  // namespace
}  // namespace quelto
