#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ChangeSignal.h"
#include "foundation/KVOController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Observable.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using NotificationCenterTest = testing::WorldTest;

TEST_F(NotificationCenterTest, DeliversByNameWithObjectAndUserInfo) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::vector<std::string> texts;
    ObserverToken token = center.addObserver("_QV_MAKE_CALL_", [&](const Notification& note) {
        texts.push_back(*note.objectAs<std::string>() + "/" +
                        std::any_cast<std::string>(note.userInfo.at("from")));
    });
    center.post(Notification{"_QV_MAKE_CALL_", std::string("10086"), nullptr, {{"from", std::string("chat")}}});
    center.post("_QV_LOGOUT_MESSAGE_");
    EXPECT_EQ(texts, std::vector<std::string>{"10086/chat"});
}

TEST_F(NotificationCenterTest, ObserverOfOneSenderIgnoresOthers) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto mine = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    int seen = 0;
    ObserverToken token = center.addObserver("_UPDATE_", mine.get(), [&](const Notification& note) {
        seen += **note.objectAs<std::shared_ptr<int>>();
    });
    center.post("_UPDATE_", other);
    center.post("_UPDATE_", mine);
    EXPECT_EQ(seen, 1);
}

TEST_F(NotificationCenterTest, DeliveryIsOnThePostingThread) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::thread::id deliveredOn;
    ObserverToken token = center.addObserver("_PING_", [&](const Notification&) {
        deliveredOn = std::this_thread::get_id();
    });
    std::thread poster([&] { center.post("_PING_"); });
    const std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);
}

TEST_F(NotificationCenterTest, ObserverMayRemoveItselfOrAnotherDuringDelivery) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::vector<std::string> calls;
    ObserverToken first;
    ObserverToken second;
    ObserverToken third;
    first = center.addObserver("_EVENT_", [&](const Notification&) {
        calls.push_back("first");
        first.reset();   // itself
        third.reset();   // one not yet called in this delivery
    });
    second = center.addObserver("_EVENT_", [&](const Notification&) { calls.push_back("second"); });
    third = center.addObserver("_EVENT_", [&](const Notification&) { calls.push_back("third"); });

    center.post("_EVENT_");
    center.post("_EVENT_");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(NotificationCenterTest, DestroyedTokenUnregisters) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    int calls = 0;
    {
        ObserverToken token = center.addObserver("_EVENT_", [&](const Notification&) { ++calls; });
        center.post("_EVENT_");
    }
    center.post("_EVENT_");
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, EverySetNotifiesWithTheNewValueEvenWhenUnchanged) {
    Observable<bool> logined(false);
    std::vector<bool> seen;
    ObserverToken token = logined.observe([&](const bool& value) { seen.push_back(value); });
    logined.set(true);
    logined.set(true);
    logined.set(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(logined.get());
}

// The list of observers is made by whichever comes first; observers arriving together on
// several threads, while the value changes, all end up in the one list.
TEST(ObservableTest, FirstObserversArrivingTogetherAllJoinOneList) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        Observable<int> count(0);
        ChangeSignal changed;
        std::atomic<int> ready = 0;
        std::vector<ObserverToken> tokens(2 * kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < kThreads) {
                }
                tokens[2 * i] = count.observe([](const int&) {});
                tokens[2 * i + 1] = changed.observe([] {});
                count.set(i);
                changed.notify();
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(count.observerCount(), static_cast<std::size_t>(kThreads));
    }
}

TEST(ObservableTest, ControllerStopsAllItsObservationsAtOnce) {
    Observable<int> unread(0);
    Observable<std::string> nickname;
    KVOController kvo;
    int unreadCalls = 0;
    int nicknameCalls = 0;
    kvo.observe<int>(unread, [&](const int&) { ++unreadCalls; });
    kvo.observe<std::string>(nickname, [&](const std::string&) { ++nicknameCalls; });
    unread.set(3);
    nickname.set("Li Lei");
    kvo.unobserveAll();
    kvo.unobserveAll();  // with nothing left to end
    unread.set(4);
    nickname.set("Han Meimei");
    EXPECT_EQ(unreadCalls, 1);
    EXPECT_EQ(nicknameCalls, 1);
    // It serves again, for its new observations only, as a reused cell's does.
    kvo.observe<int>(unread, [&](const int&) { ++unreadCalls; });
    unread.set(5);
    EXPECT_EQ(unreadCalls, 2);
    EXPECT_EQ(kvo.count(), 1u);
}

// A kept observer is made once and hears only the property it was pointed at last, also when a
// delivery already under way had it in its list before it moved away and back.
TEST(ObservableTest, AKeptObserverHearsOnlyThePropertyItFollowsNow) {
    Observable<int> first(0);
    Observable<int> second(0);
    KVOController kvo;
    int made = 0;
    std::vector<int> heard;
    const auto make = [&] {
        ++made;
        return [&](const int& value) { heard.push_back(value); };
    };
    kvo.follow(0, first, make);
    first.set(1);
    kvo.unobserveAll();
    first.set(2);
    kvo.follow(0, second, make);
    first.set(3);
    second.set(4);
    kvo.follow(0, first, make);
    second.set(5);
    first.set(6);
    EXPECT_EQ(heard, (std::vector<int>{1, 4, 6}));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first.observerCount(), 1u);
    EXPECT_EQ(second.observerCount(), 0u);

    // An observer told before it moves the kept one away and back: this change was not the kept
    // observer's to hear; the next one is.
    heard.clear();
    ObserverToken mover = first.observe([&](const int&) {
        kvo.unobserveAll();
        kvo.follow(0, first, make);
    });
    kvo.follow(0, first, make);
    first.set(7);
    mover.reset();
    first.set(8);
    EXPECT_EQ(heard, (std::vector<int>{8}));
}

// Cells on several threads pointing kept observers at a property and a signal no one observed
// before: whichever comes first makes the list, with itself in it, and all end up in that one.
TEST(ObservableTest, FirstKeptObserversArrivingTogetherAllJoinOneList) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        Observable<int> count(0);
        ChangeSignal changed;
        std::vector<KVOController> cells(kThreads);
        std::atomic<int> ready = 0;
        std::atomic<int> heard = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < kThreads) {
                }
                cells[i].follow(0, count, [&] { return [&](const int&) { ++heard; }; });
                cells[i].follow(1, changed, [&] { return [&] { ++heard; }; });
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(count.observerCount(), static_cast<std::size_t>(kThreads));
        count.set(1);
        changed.notify();
        ASSERT_EQ(heard, 2 * kThreads);
    }
}

// One property with more observers than its list keeps inside itself: every one hears each
// change, in the order they came, and one that stops (from the middle too) hears no more.
TEST(ObservableTest, EveryObserverOfAPropertyHearsItHoweverMany) {
    for (int observers : {1, 2, 3, 7}) {
        Observable<int> count(0);
        std::vector<KVOController> cells(observers);
        std::vector<int> heard;
        for (int i = 0; i < observers; ++i) {
            if (i % 2 == 0) {
                cells[i].follow(0, count, [&heard, i] { return [&heard, i](const int&) { heard.push_back(i); }; });
            } else {
                cells[i].observe<int>(count, [&heard, i](const int&) { heard.push_back(i); });
            }
        }
        std::vector<int> everyone(observers);
        std::iota(everyone.begin(), everyone.end(), 0);
        count.set(1);
        EXPECT_EQ(heard, everyone) << observers;

        const int stopping = observers / 2;
        cells[stopping].unobserveAll();
        heard.clear();
        count.set(2);
        everyone.erase(everyone.begin() + stopping);
        EXPECT_EQ(heard, everyone) << observers;
        EXPECT_EQ(count.observerCount(), everyone.size()) << observers;
    }
}

// A controller following more places than it sets aside room for at once, with a token too:
// ending its observations ends every one, and it follows again afterwards.
TEST(ObservableTest, ControllerEndsEveryKeptObserverHoweverMany) {
    constexpr std::size_t kPlaces = 12;
    std::vector<std::unique_ptr<Observable<int>>> properties;
    for (std::size_t i = 0; i < kPlaces; ++i) {
        properties.push_back(std::make_unique<Observable<int>>(0));
    }
    Observable<int> other(0);
    KVOController kvo;
    int heard = 0;
    const auto followAll = [&] {
        for (std::size_t place = 0; place < kPlaces; ++place) {
            kvo.follow(place, *properties[place], [&] { return [&](const int&) { ++heard; }; });
        }
    };
    const auto setAll = [&] {
        for (const auto& property : properties) {
            property->set(1);
        }
        other.set(1);
    };
    followAll();
    kvo.observe<int>(other, [&](const int&) { ++heard; });
    setAll();
    EXPECT_EQ(heard, static_cast<int>(kPlaces) + 1);

    kvo.unobserveAll();
    heard = 0;
    setAll();
    EXPECT_EQ(heard, 0);
    for (const auto& property : properties) {
        EXPECT_EQ(property->observerCount(), 0u);
    }

    followAll();
    setAll();
    EXPECT_EQ(heard, static_cast<int>(kPlaces));
}

TEST(ObservableTest, ObserverMayUnobserveAllFromInsideItsBlock) {
    Observable<int> count(0);
    auto kvo = std::make_unique<KVOController>();
    int calls = 0;
    kvo->observe<int>(count, [&](const int&) {
        ++calls;
        kvo->unobserveAll();
    });
    count.set(1);
    count.set(2);
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, TokenOutlivingThePropertyIsHarmless) {
    ObserverToken token;
    {
        Observable<int> count(0);
        token = count.observe([](const int&) {});
    }
    token.reset();
    SUCCEED();
}

}  // namespace
}  // namespace quelto
