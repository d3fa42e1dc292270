// The request with a message in its three forms: a friend request, an application to a group
// and an application to an activity, with their answers and the 36-character message.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "groups/QVGroup.h"
#include "people/AddFriendRequestViewController.h"
#include "people/FriendScreensFixture.h"
#include "publishing/QVPublishAtom.h"
#include "services/Reachability.h"
#include "ui/ProgressHUD.h"
#include "ui/UIButton.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using nlohmann::json;

// Which of `user`, `group` or `atom` is set on the request decides its form, so every test sets
// its target before calling open().
class FriendRequestTest : public testing::FriendScreensTest {
protected:
    FriendRequestTest() {
        // The own nickname is part of the suggested message, so it has to be set before the screen
        // opens. The stranger starts at status 4 so that a change made by an answer can be seen.
        GlobalData::sharedInstance().user()->nickname = "林小雨";
        stranger->friend_status = 4;
        group->id = kBig + 30;
        activity->id = kBig + 40;
    }

    AddFriendRequestViewController& open() {
        // Records every call to the handle, so an empty `handled` means that the opener was told
        // nothing, which differs from being told false.
        request->addResultHandle = [this](bool success) { handled.push_back(success); };
        screens.stack->pushViewController(request, false);
        settle();
        return *request;
    }

    UITextField* field() const { return request->requestTextField(); }

    // settle() runs only what is already queued. Tests that expect an answer from the server still
    // have to wait for it afterwards.
    void send() {
        request->sendButton()->tap();
        settle();
    }

    // The progress view exists only while a request is under way, so its absence serves as the
    // sign that an answer has been dealt with.
    bool waiting() const { return request->progressView() != nullptr; }

    std::shared_ptr<QVUser> stranger = user(kBig + 20, "刘洋");
    std::shared_ptr<QVGroup> group = std::make_shared<QVGroup>();
    std::shared_ptr<QVPublishAtom> activity = std::make_shared<QVPublishAtom>();
    std::shared_ptr<AddFriendRequestViewController> request = std::make_shared<AddFriendRequestViewController>();
    std::vector<bool> handled;
};

TEST_F(FriendRequestTest, TheMessageStartsWithTheOwnNameAndSendingAtOnceSendsIt) {
    request->user = stranger;
    open();
    EXPECT_EQ(field()->text(), "FRIEND_ADD_DEFAULT_MESSAGE林小雨");
    EXPECT_TRUE(field()->isFirstResponder());
    // The answer carries status 2, asked by me, which is where the stranger's new relation comes
    // from.
    server.route("POST", "/friend/", FakeResponse::json(envelope(recordJson(kBig + 20, "刘洋", 2))));
    send();
    waitFor([&] { return !handled.empty(); });
    const auto sent = requestsTo("POST", "/friend/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent.front().body),
              (json{{"friend", kBig + 20}, {"comment", "FRIEND_ADD_DEFAULT_MESSAGE林小雨"}}));
    EXPECT_EQ(handled, std::vector<bool>{true});
    EXPECT_EQ(stranger->friend_status, 2) << "the relation the answer gave";
    EXPECT_EQ(top(), request.get()) << "the opener decides";
}

TEST_F(FriendRequestTest, AFailedFriendRequestSaysSoAndTellsTheOpener) {
    request->user = stranger;
    open();
    server.route("POST", "/friend/", FakeResponse::json(envelope(nullptr, 500), 500));
    // The return key sends just as the button does.
    field()->pressReturnKey();
    waitFor([&] { return !handled.empty(); });
    EXPECT_EQ(handled, std::vector<bool>{false});
    EXPECT_EQ(toasts(), std::vector<std::string>{"FRIEND_SEND_INVITE_FAILED"});
    EXPECT_FALSE(waiting());
}

TEST_F(FriendRequestTest, AnEmptyMessageOrNoNetworkSendsNothing) {
    request->user = stranger;
    open();
    // An empty message is dropped silently, with no toast and no progress view.
    field()->setText("");
    send();
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(toasts().empty());

    // The text has to be filled in again first, or the empty message would stop the sending before
    // the network is looked at.
    field()->setText("你好");
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    send();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_FALSE(waiting());
    // Covers both attempts: neither the empty message nor the offline one reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FriendRequestTest, TheMessageHoldsThirtySixCharacters) {
    request->user = stranger;
    open();
    // 35 characters plus "b" make exactly 36, which is still accepted.
    field()->setText(std::string(35, 'a'));
    EXPECT_TRUE(field()->insertText("b"));
    EXPECT_FALSE(field()->insertText("c")) << "the 37th";
    field()->setText(std::string(35, 'a'));
    // While composing, the text may exceed the limit: "n" makes 36 and "ni" 37, and both are
    // accepted. Ending the composition cuts it back to 36, which leaves only the "n".
    EXPECT_TRUE(field()->setMarkedText("n") && field()->setMarkedText("ni") && field()->unmarkText());
    EXPECT_EQ(field()->text(), std::string(35, 'a') + "n") << "a composition is cut when it ends";
}

TEST_F(FriendRequestTest, AGroupApplicationClosesWhenTakenOrRefusedForAReasonAndSaysWhy) {
    // Each row gives the HTTP status, the envelope code, the toasts expected and whether the
    // screen closes. Being a member already, having applied already and a missing group all close
    // it, since trying again would not help; an unknown code or a server error leaves it open.
    const struct {
        int status;
        int code;
        std::vector<std::string> toasts;
        bool closes;
    } cases[] = {
        {200, 200, {}, true},
        {200, 2050003, {"GROUP_ALREADY_JOINED"}, true},
        {200, 2050004, {"GROUP_ALREADY_APPLIED"}, true},
        {200, 2050002, {"GROUP_NOT_EXIST"}, true},
        {200, 3000, {"GROUP_APPLY_FAILED"}, false},
        {500, 500, {"GROUP_APPLY_FAILED"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        screens.stack->popToRootViewControllerAnimated(false);
        // A new controller for each round, because the previous one may have been closed or may
        // still show its old state.
        request = std::make_shared<AddFriendRequestViewController>();
        request->group = group;
        request->user = stranger;  // the group wins
        open();
        // toasts() collects every toast still in the window, so the ones from earlier rounds are
        // skipped when comparing.
        const std::size_t shown = toasts().size();
        server.route("POST", "/group/" + std::to_string(kBig + 30) + "/apply/",
                     FakeResponse::json(envelope(nullptr, c.code), c.status));
        send();
        waitFor([&] { return !waiting(); });
        const auto all = toasts();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(shown), all.end()), c.toasts);
        EXPECT_EQ(top() != request.get(), c.closes);
        EXPECT_TRUE(handled.empty()) << "the handle is for friend requests only";
    }
    // The user was set in every round, yet no friend request went out.
    EXPECT_TRUE(requestsTo("POST", "/friend/").empty());
}

TEST_F(FriendRequestTest, AnActivityApplicationMarksTheActivityWaiting) {
    const std::string path = "/activity/" + std::to_string(kBig + 40) + "/apply/check/";
    request->atom = activity;
    open();
    // Over HTTP 200 the envelope code is read, and 1000004 gives the toast about a repeated
    // application. The screen stays open.
    server.route("POST", path, FakeResponse::json(envelope("repeat", 1000004)));
    send();
    waitFor([&] { return !waiting(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ATOM_APPLY_REPEAT"});
    EXPECT_EQ(top(), request.get());

    // The same controller sends again, so a refusal has to leave the screen usable.
    server.route("POST", path, FakeResponse::json(envelope("ok")));
    send();
    waitFor([&] { return top() != request.get(); });
    // The activity object passed in is marked directly, so whoever shares it sees the waiting
    // state without reloading it.
    EXPECT_EQ(activity->apply_status.get(), 2);
    // back() is the second, accepted attempt. The body holds only the comment, as the path already
    // names the activity.
    EXPECT_EQ(json::parse(requestsTo("POST", path).back().body),
              (json{{"comment", "FRIEND_ADD_DEFAULT_MESSAGE林小雨"}}));
}

TEST_F(FriendRequestTest, ARefusedActivityApplicationStays) {
    request->atom = activity;
    open();
    // The same code as in the repeated application, but under HTTP 500. The HTTP status is
    // decisive, so the general failure toast appears and the activity stays unmarked.
    server.route("POST", "/activity/" + std::to_string(kBig + 40) + "/apply/check/",
                 FakeResponse::json(envelope(nullptr, 1000004), 500));
    send();
    waitFor([&] { return !waiting(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ATOM_APPLY_FAILED"}) << "a transport failure";
    EXPECT_EQ(activity->apply_status.get(), std::nullopt);
    EXPECT_EQ(top(), request.get());
}

}  // namespace
}  // namespace quelto
