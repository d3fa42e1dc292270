/*
 * Plays generated tones through Sound and the shared ChimeDeck and checks the handlers,
 * notifications, volumes and audio session that result. Handlers write into one event list and an
 * observer counts the finish notifications, so order and number can be compared exactly. Time
 * comes from the world's clock: nothing plays on until a test advances it, which makes ticks,
 * fades and endings repeatable. A sound started through the deck stays in its list until it ends
 * or is stopped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "VoiceTestSupport.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "media/ChimeDeck.h"
#include "media/Sound.h"
#include "services/AVAudioSession.h"
#include "services/WaveFile.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

class SoundTest : public testing::WorldTest {
protected:
    SoundTest() {
        // Counts finish notifications apart from the completion handler, so a test can see that an
        // ending is announced once by each route.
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
        // Keeps one decimal of the fraction: 0.2 becomes "0.200000" and is cut to "0.2".
        sound->setProgressHandler([this](double p) { events.push_back("progress " + std::to_string(p).substr(0, 3)); });
        // The flag tells a natural end from all other endings, including a fade to silence and a
        // file that cannot play.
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
    // Both reports arrive during playSound itself, before the clock moves, with the first progress
    // ahead of the start.
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0.0", "start"}));
    s->play();  // already playing: no second start
    EXPECT_EQ(events.size(), 2u);
    world.clock().advance(1s);
    EXPECT_EQ(events.back(), "done");
    // The tone lasts 8000 / 8000 = 1 s. The end itself gives "done" and no fifth tick, hence seven
    // events.
    EXPECT_EQ(events.size(), 2u + 4u + 1u);  // ticks at 0.2 .. 0.8 s
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(deck.currentSounds().empty());
    // Another second adds nothing, so the progress ticks stop along with the sound.
    world.clock().advance(1s);
    EXPECT_EQ(events.size(), 7u);
}

TEST_F(SoundTest, StopAllSoundsStopsEachOnce) {
    const auto s = sound("one.wav", 8000);
    deck.playSound(s);
    // Drops the start reports, so that the comparison below sees just what stopping causes.
    events.clear();
    deck.stopAllSounds();
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(deck.currentSounds().empty());
    // The deck is already empty, so a second stop must not announce the same sound again.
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
    // The local pointer is gone by now, so something other than the creator must hold the sound
    // while it plays.
    EXPECT_FALSE(weak.expired());
    world.clock().advance(1s);
    // Runs what the ending left queued on the loop before checking that the last reference has
    // been dropped.
    world.loop().pump();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(events.back(), "done");
}

TEST_F(SoundTest, FilesThatCannotPlayEndAtOnce) {
    std::ofstream(world.homeRoot() / "text.wav") << "not a sound";
    const auto broken = observed(Sound::soundWithContentsOfFile((world.homeRoot() / "text.wav").string()));
    EXPECT_EQ(broken->duration(), 0);
    deck.playSound(broken);
    // No progress or start comes first: a file that cannot be opened goes straight to an
    // unsuccessful completion, and the notification is still posted.
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(deck.currentSounds().empty());

    // An empty file opens, lasts nothing, and reports no NaN on its way out.
    events.clear();
    deck.playSound(sound("empty.wav", 0));
    world.clock().advance(1ms);
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0.0", "start", "done"}));
}

TEST_F(SoundTest, FadesRampTheVolumeAndAFadeToSilenceStops) {
    // Ten seconds outlast the roughly 2.3 s of clock time used here, so the sound cannot end by
    // itself and be mistaken for a fade that stopped it.
    const auto s = sound("long.wav", 10 * WaveFile::kSampleRate);
    s->setProgressHandler(nullptr);
    deck.playSound(s);
    events.clear();
    s->fadeTo(0.5f, 1.0);
    EXPECT_TRUE(s->isFading());
    EXPECT_FLOAT_EQ(s->volume(), 0.5f);  // the target while the fade runs
    world.clock().advance(500ms);
    // Half way through a one second fade from 1.0 to 0.5 the player stands at 0.75. The tolerance
    // allows for a volume that moves in steps.
    EXPECT_NEAR(s->playerVolume(), 0.75f, 0.02f);
    world.clock().advance(600ms);
    EXPECT_FALSE(s->isFading());
    EXPECT_FLOAT_EQ(s->playerVolume(), 0.5f);

    // A base volume scales what is given once, fades included; the volume given stays.
    s->setbaseVolume(0.5f);
    EXPECT_FLOAT_EQ(s->volume(), 0.5f);
    // The player gets volume times base: 0.5 * 0.5 = 0.25. After fadeIn, which aims at 1.0, it
    // gets 1.0 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(s->playerVolume(), 0.25f);
    s->fadeIn(0.5);
    world.clock().advance(600ms);
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    EXPECT_FLOAT_EQ(s->playerVolume(), 0.5f);

    s->fadeOut(0.5);
    // At 400 of 500 ms the fade is still running, so neither the stop nor its report may have come
    // yet.
    world.clock().advance(400ms);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(events.empty());
    world.clock().advance(200ms);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
    EXPECT_TRUE(deck.currentSounds().empty());
}

TEST_F(SoundTest, VolumesAreClampedAndKeptAcrossBaseVolumes) {
    const auto s = sound("one.wav", 8000);
    struct Case {
        float base;
        float volume;
        float expectedVolume;
        float expectedPlayer;
    };
    // Base and volume are both clamped to 0..1. A base of 2 with volume 1.5 therefore gives 1 and
    // 1; a base of -1 becomes 0, and then the volume reads 0 as well.
    const Case cases[] = {{1, 0.8f, 0.8f, 0.8f}, {0.5f, 0.8f, 0.8f, 0.4f}, {2, 1.5f, 1, 1}, {-1, 0.5f, 0, 0}};
    for (const Case& c : cases) {
        // Puts the base back before setting the volume, so that the base left by the previous
        // case, even a zero, does not affect this one.
        s->setbaseVolume(1);
        s->setVolume(c.volume);
        s->setbaseVolume(c.base);
        EXPECT_FLOAT_EQ(s->volume(), c.expectedVolume) << c.base;
        EXPECT_FLOAT_EQ(s->playerVolume(), c.expectedPlayer) << c.base;
    }
}

TEST_F(SoundTest, DeckFadesSoundsInAndOut) {
    const auto s = sound("long.wav", 10 * WaveFile::kSampleRate);
    s->setProgressHandler(nullptr);
    deck.setSoundVolume(0.8f);
    deck.playSound(s, true, true);
    EXPECT_TRUE(s->isLooping());
    // With a fade in, the player starts silent and climbs to the deck's 0.8, which it has reached
    // after 1.1 s.
    EXPECT_FLOAT_EQ(s->playerVolume(), 0);
    world.clock().advance(1100ms);
    EXPECT_FLOAT_EQ(s->playerVolume(), 0.8f);

    events.clear();
    deck.stopAllSounds(true);
    // The deck lets go of the sounds as soon as the fade out begins, though they are still
    // audible. An empty list does not mean silence.
    EXPECT_TRUE(deck.currentSounds().empty());
    EXPECT_TRUE(s->isPlaying());
    world.clock().advance(1100ms);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});
}

TEST_F(SoundTest, MusicPlaysOneTrackAtATime) {
    const auto first = sound("first.wav", 10 * WaveFile::kSampleRate);
    // A second Sound object for the same file, to show that the deck compares files and not
    // objects.
    const auto second = observed(Sound::soundWithContentsOfFile((world.homeRoot() / "first.wav").string()));
    const auto third = sound("third.wav", 10 * WaveFile::kSampleRate);
    deck.setMusicVolume(0.6f);
    deck.playMusic(first);
    EXPECT_TRUE(deck.isPlayingMusic());
    EXPECT_TRUE(first->isLooping());
    world.clock().advance(1100ms);
    EXPECT_FLOAT_EQ(first->playerVolume(), 0.6f);

    deck.playMusic(second);  // the same file: nothing changes
    EXPECT_EQ(deck.currentMusic(), first);
    EXPECT_FALSE(second->isPlaying());

    events.clear();
    deck.playMusic(third, false, false);
    EXPECT_EQ(deck.currentMusic(), third);
    // Without a fade in, the new track has the full music volume at once. The old one is checked
    // after 1.1 s, which leaves time for it to go quiet.
    EXPECT_FLOAT_EQ(third->playerVolume(), 0.6f);
    world.clock().advance(1100ms);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(third->isPlaying());

    deck.stopMusic(false);
    EXPECT_FALSE(deck.isPlayingMusic());
    EXPECT_FALSE(third->isPlaying());

    // A track that plays to its end is forgotten.
    deck.playMusic(sound("short.wav", 8000), false, false);
    world.clock().advance(1100ms);
    EXPECT_FALSE(deck.isPlayingMusic());
}

// Points the process-wide resource path at an empty temporary folder for one test. The old path is
// saved in the initialiser list, before the constructor body replaces it, and the destructor body
// restores it before the temporary folder is destroyed.
class BundleSoundTest : public SoundTest {
protected:
    BundleSoundTest() : original(Bundle::resourcePath()) { Bundle::setResourcePath(bundle.path()); }
    ~BundleSoundTest() override { Bundle::setResourcePath(original); }

    std::filesystem::path original;
    testing::TempDir bundle;
};

TEST_F(BundleSoundTest, NamedSoundsComeFromTheResources) {
    deck.prepareToPlay();
    EXPECT_TRUE(world.logContains(ChimeDeck::kNoBundleSoundMessage));

    testing::writeTone(bundle.path() / "ding.caf", 8000);
    // A bare name finds the .caf file in the resources, a name with its extension works too, and
    // an absolute path is used as it stands.
    EXPECT_EQ(Sound::soundNamed("ding")->URL(), (bundle.path() / "ding.caf").string());
    EXPECT_DOUBLE_EQ(Sound::soundNamed("ding.caf")->duration(), 1.0);
    const std::string absolute = (world.homeRoot() / "abs.wav").string();
    testing::writeTone(absolute, 4000);
    EXPECT_DOUBLE_EQ(Sound::soundNamed(absolute)->duration(), 0.5);
    // An unknown name still returns a Sound, one with no duration, and not a null pointer.
    EXPECT_EQ(Sound::soundNamed("missing")->duration(), 0);

    deck.playSound("ding");
    deck.playSound(sound("other.wav", 8000));
    ASSERT_EQ(deck.currentSounds().size(), 2u);
    // Stops by the name the sound was asked for and leaves the other one playing.
    deck.stopSound("ding");
    ASSERT_EQ(deck.currentSounds().size(), 1u);
    EXPECT_EQ(deck.currentSounds().front()->name(), "other.wav");
}

TEST_F(SoundTest, BackgroundMusicSetsTheSessionOnAChange) {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    // Neither setting of the deck selects Playback, so if this category is still there after the
    // next call, the session was not touched.
    session.setCategory(AVAudioSession::Category::Playback);
    deck.setAllowsBackgroundMusic(false);  // no change
    EXPECT_EQ(session.category(), AVAudioSession::Category::Playback);
    deck.setAllowsBackgroundMusic(true);
    EXPECT_EQ(session.category(), AVAudioSession::Category::Ambient);
    // Turning the permission off selects SoloAmbient; it does not bring back the category that was
    // set before.
    deck.setAllowsBackgroundMusic(false);
    EXPECT_EQ(session.category(), AVAudioSession::Category::SoloAmbient);
}

}  // namespace
}  // namespace quelto
