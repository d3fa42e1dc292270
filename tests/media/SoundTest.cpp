#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "VoiceTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "media/ChimeDeck.h"
#include "media/Sound.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

class SoundTest : public testing::WorldTest {
protected:
    SoundTest() {
        finishedToken = NotificationCenter::defaultCenter().addObserver(Sound::kSoundDidFinishPlayingNotification,
                                                                         [this](const Notification&) { ++finished; });
    }

    // A sound of `samples` samples whose handlers write into `events`.
    std::shared_ptr<Sound> sound(const std::string& name, std::size_t samples) {
        const std::filesystem::path path = world.homeRoot() / name;
        testing::writeTone(path, samples);
        return observed(Sound::soundWithContentsOfFile(path.string()));
    }

    std::shared_ptr<Sound> observed(std::shared_ptr<Sound> sound) {
        sound->setStartHandler([this] { events.push_back("start"); });
        sound->setProgressHandler([this](double p) { events.push_back("progress " + std::to_string(p).substr(0, 3)); });
        sound->setCompletionHandler([this](bool ok) { events.push_back(ok ? "done" : "stopped"); });
        return sound;
    }

    ChimeDeck& deck = ChimeDeck::sharedManager();
    std::vector<std::string> events;
    int finished = 0;
    ObserverToken finishedToken;
};

TEST_F(SoundTest, PlaysToItsEnd) {
    const auto s = sound("one.wav", 8000);
    deck.playSound(s);
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0.0", "start"}));
    s->play();  // already playing: no second start
    EXPECT_EQ(events.size(), 2u);
    world.clock().advance(1s);
    EXPECT_EQ(events.back(), "done");
    EXPECT_EQ(events.size(), 2u + 4u + 1u);  // ticks at 0.2 .. 0.8 s
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(deck.currentSounds().empty());
    world.clock().advance(1s);
    EXPECT_EQ(events.size(), 7u);
}

TEST_F(SoundTest, StopAllSoundsStopsEachOnce) {
    const auto s = sound("one.wav", 8000);
    deck.playSound(s);
    events.clear();
    deck.stopAllSounds();
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(deck.currentSounds().empty());
    deck.stopAllSounds();
    EXPECT_EQ(finished, 1);
}

TEST_F(SoundTest, APlayingSoundOutlivesItsCreator) {
    std::weak_ptr<Sound> weak;
    {
        const auto s = sound("one.wav", 8000);
        weak = s;
        s->play();
    }
    EXPECT_FALSE(weak.expired());
    world.clock().advance(1s);
    world.loop().pump();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(events.back(), "done");
}

TEST_F(SoundTest, FilesThatCannotPlayEndAtOnce) {
    std::ofstream(world.homeRoot() / "text.wav") << "not a sound";
    const auto broken = observed(Sound::soundWithContentsOfFile((world.homeRoot() / "text.wav").string()));
    EXPECT_EQ(broken->duration(), 0);
    deck.playSound(broken);
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(deck.currentSounds().empty());

    // An empty file opens, lasts nothing, and reports no NaN on its way out.
    events.clear();
    deck.playSound(sound("empty.wav", 0));
    world.clock().advance(1ms);
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0.0", "start", "done"}));
}

}  // namespace
}  // namespace quelto
