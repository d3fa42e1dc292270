/*
 * Checks how the voice widgets (card, comment bubble, shared voice parts, recording overlay and
 * its water) react to the audio manager. Some tests post the manager's broadcasts by hand with a
 * made-up clip, others let it play a generated AMR file. A posted broadcast is expected to have
 * taken effect when the post returns, so those tests check at once. A change of the recording
 * level reaches the overlay through the main queue, so the loop has to be pumped before the check.
 * Animations are driven by the test clock or by direct ticks.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "VoiceTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioFilePaths.h"
#include "media/AudioManager.h"
#include "media/CircularProgressView.h"
#include "media/QVAudioCard.h"
#include "media/QVAudioHUD.h"
#include "media/QVCommentAudioElement.h"
#include "media/QVMediaFile.h"
#include "media/QVVoicePlayView.h"
#include "media/VoiceWaterView.h"
#include "publishing/QVPublishAtom.h"
#include "services/WaveFile.h"
#include "support/TestWorld.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"
#include "ui/ViewRenderer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

class VoiceWidgetsTest : public testing::WorldTest {
protected:
    // Gives a clip whose sound is already in the record folder, so it can be played without a
    // download. At 8 kHz a millisecond is 8 samples: 2000 ms makes a file of 16000 samples, and
    // the stated duration matches the real one.
    std::shared_ptr<QVMediaFile> localClip(std::int64_t id, std::int32_t milliseconds) {
        const std::filesystem::path amr = *AudioFilePaths::recordFolder() / ("c" + std::to_string(id) + ".amr");
        testing::writeToneAMR(amr, static_cast<std::size_t>(milliseconds) * 8);
        auto media = testing::clip(id);
        media->localURL = amr.string();
        media->duration = milliseconds;
        return media;
    }

    // The card takes a whole post, so the clip is wrapped in one as its single media file.
    std::shared_ptr<QVAudioCard> cardFor(const std::shared_ptr<QVMediaFile>& media) {
        auto post = std::make_shared<QVPublishAtom>();
        post->media_files = std::vector<std::shared_ptr<QVMediaFile>>{media};
        auto card = std::make_shared<QVAudioCard>(CGRectMake(0, 0, 320, QVAudioCard::getCardHeight()));
        card->update(post);
        return card;
    }

    // A view without an image gives an empty name, so a comparison fails cleanly where reading the
    // image would crash.
    static std::string imageName(const UIImageView& view) { return view.image() ? view.image()->name() : ""; }

    // The clip travels as the notification's object, which is what the views compare with their
    // own.
    void post(const char* name, std::shared_ptr<QVMediaFile> media) {
        NotificationCenter::defaultCenter().post(name, std::move(media));
    }
};

TEST_F(VoiceWidgetsTest, BubbleWidthGrowsWithTheClip) {
    // The expected widths start at 80, grow by 40 over the first 30 seconds and then stay put:
    // 12000 ms gives 80 + 40 * 12 / 30 = 96, while 45000 ms gives the same 120 as 30000 ms.
    const std::pair<double, double> cases[] = {{0, 80}, {12000, 96}, {30000, 120}, {45000, 120}, {15000, 100}};
    for (const auto& [milliseconds, width] : cases) {
        EXPECT_DOUBLE_EQ(QVCommentAudioElement::computeWidth(milliseconds), width) << milliseconds;
    }
}

TEST_F(VoiceWidgetsTest, CardShowsTheLengthThenTheTimeLeft) {
    // Part seconds round up, so 4200 ms reads as 5 seconds. Minutes appear from one minute on, and
    // the seconds after them are not padded: 65000 ms is 1'5", not 1'05".
    const std::pair<std::int32_t, const char*> rest[] = {{75000, "1'15\""}, {4200, "5\""}, {65000, "1'5\""}, {0, "0\""}};
    for (const auto& [milliseconds, text] : rest) {
        auto media = testing::clip(1);
        media->duration = milliseconds;
        EXPECT_EQ(cardFor(media)->timeLabel()->text(), text) << milliseconds;
    }
    auto media = testing::clip(1);
    media->duration = 75000;
    const auto card = cardFor(media);
    // Half of 75 seconds leaves 37.5, which rounds up to 38. The progress is set on the clip
    // before the post, because the card reads it while the broadcast is delivered.
    media->progress = 0.5;
    post(AudioManager::kPlayProgress, media);
    EXPECT_EQ(card->timeLabel()->text(), "38\"");
    EXPECT_TRUE(card->audioInPlayState());
    EXPECT_TRUE(card->playImageView()->isAnimating());
}

TEST_F(VoiceWidgetsTest, ViewsActOnlyOnTheirOwnClip) {
    auto own = testing::clip(1);
    own->duration = 3000;
    const auto card = cardFor(own);
    auto bubble = std::make_shared<QVCommentAudioElement>(CGRectMake(0, 0, 84, 30));
    bubble->setAudioMedia(own, nullptr);

    auto other = testing::clip(2);
    other->progress = 0.5;
    auto aliased = testing::clip((std::int64_t{1} << 32) + 1);  // the same low 32 bits
    aliased->progress = 0.5;
    auto anonymous = std::make_shared<QVMediaFile>();  // no id: nobody's clip
    anonymous->progress = 0.5;
    // The null pointer stands for a broadcast that carries no clip. Both a download and a play
    // broadcast are sent for each stranger, since either could wrongly change the views.
    for (const auto& media : {other, aliased, anonymous, std::shared_ptr<QVMediaFile>()}) {
        post(AudioManager::kDownloadStart, media);
        post(AudioManager::kPlayProgress, media);
    }
    EXPECT_TRUE(card->progressView()->isHidden());
    EXPECT_FALSE(card->audioInPlayState());
    EXPECT_FALSE(bubble->playImageView()->isHighlighted());
    EXPECT_TRUE(bubble->progressView()->isHidden());

    // A clip without an id never matches one that has none either.
    const auto idless = cardFor(std::make_shared<QVMediaFile>());
    post(AudioManager::kDownloadStart, anonymous);
    EXPECT_TRUE(idless->progressView()->isHidden());

    // The views' own clip comes last, to show that they were listening all along and that the
    // checks above did not pass merely because nothing was observed.
    post(AudioManager::kDownloadStart, own);
    EXPECT_FALSE(card->progressView()->isHidden());
    EXPECT_TRUE(card->playImageView()->isHidden());
    EXPECT_FALSE(bubble->progressView()->isHidden());
}

TEST_F(VoiceWidgetsTest, TappingACardPlaysAndStopsItsClip) {
    const auto media = localClip(1, 2000);
    const auto card = cardFor(media);
    testing::VoiceBroadcasts broadcasts;
    card->playAction();
    // Playing starts some time after the tap, so the loop runs until the start is broadcast; the
    // checks below depend on it.
    ASSERT_TRUE(world.runUntil([&] { return broadcasts.contains("_AMN_PLAY_START_ 1"); }));
    EXPECT_TRUE(card->audioInPlayState());
    EXPECT_TRUE(card->playImageView()->isAnimating());

    // The second tap stops the clip within the call: the stop broadcast is checked without running
    // the loop. The card then goes back to its resting picture and to the full length of 2
    // seconds.
    card->playAction();
    EXPECT_TRUE(broadcasts.contains("_AMN_PLAY_STOP_ 1"));
    EXPECT_FALSE(card->audioInPlayState());
    EXPECT_FALSE(card->playImageView()->isAnimating());
    EXPECT_EQ(imageName(*card->playImageView()), "audio_play_btn_default");
    EXPECT_EQ(card->timeLabel()->text(), "2\"");
}

TEST_F(VoiceWidgetsTest, RemovingACommentBubbleStopsThePlayingClip) {
    const auto card = cardFor(localClip(1, 2000));
    card->playAction();
    ASSERT_TRUE(world.runUntil([&] { return card->playImageView()->isAnimating(); }));
    auto bubble = std::make_shared<QVCommentAudioElement>(CGRectMake(0, 0, 84, 30));
    // The bubble holds clip 2, which was never played, yet its destruction ends clip 1. What a
    // bubble stops is the shared manager's playback, whichever clip is running, and the play list
    // is emptied with it.
    bubble->setAudioMedia(localClip(2, 1000), nullptr);
    bubble.reset();
    EXPECT_FALSE(card->audioInPlayState());
    EXPECT_TRUE(AudioManager::sharedInstance().playList().empty());
}

// The shared voice parts through a clip's life: the ring stands in for the picture while it
// downloads, the frames run while it plays, and an error puts everything at rest. The owner
// hears when playing starts and ends, not when a download fails.
TEST_F(VoiceWidgetsTest, VoicePartsFollowTheirClipFromDownloadToRest) {
    auto view = std::make_shared<QVVoicePlayView>(14, CircularProgressView::voiceBubbleRing());
    std::vector<bool> heard;
    view->setPlayingHandle([&](bool playing) { heard.push_back(playing); });
    view->setPictures(UIImage::imageNamed("play_l_3"), {UIImage::imageNamed("play_l_1"), UIImage::imageNamed("play_l_2")});
    auto media = testing::clip(7);
    media->duration = 4200;
    view->setClip(media);
    // A view that does not count down shows the whole length, with 4.2 seconds rounded up to 5.
    EXPECT_EQ(view->timeLabel()->text(), "5\"");

    post(AudioManager::kDownloadStart, media);
    EXPECT_FALSE(view->progressView()->isHidden());
    EXPECT_TRUE(view->playImageView()->isHidden());
    media->progress = 0.25;
    post(AudioManager::kDownloadProgress, media);
    EXPECT_DOUBLE_EQ(view->progressView()->progress(), 0.25);
    post(AudioManager::kDownloadError, media);
    EXPECT_TRUE(view->progressView()->isHidden());
    EXPECT_FALSE(view->playImageView()->isHidden());
    EXPECT_TRUE(heard.empty());

    // Two broadcasts arrive while the clip plays, but the owner must hear of it once: the handle
    // is called when the state changes, as the single true in the list at the end shows.
    post(AudioManager::kPlayStart, media);
    post(AudioManager::kPlayProgress, media);
    EXPECT_TRUE(view->isPlaying());
    EXPECT_TRUE(view->playImageView()->isAnimating());
    EXPECT_EQ(view->timeLabel()->text(), "5\"") << "only a counting view shows the time left";
    post(AudioManager::kPlayError, media);
    EXPECT_FALSE(view->isPlaying());
    EXPECT_FALSE(view->playImageView()->isAnimating());
    EXPECT_EQ(imageName(*view->playImageView()), "play_l_3");
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(VoiceWidgetsTest, OverlayWaterFollowsTheRecordingLevel) {
    const auto hud = std::make_shared<QVAudioHUD>(CGRectMake(0, 0, 100, 100));
    // Both parts are centred across the 100 pt overlay: (100 - 28) / 2 = 36 and (100 - 60) / 2 =
    // 20. The wave position is measured from the top of the 60 pt water view, so an empty one
    // stands at 60.
    EXPECT_EQ(hud->waterView()->frame(), CGRectMake(36, -5, 28, 60));
    EXPECT_EQ(hud->imageView()->frame(), CGRectMake(20, 20, 60, 60));
    EXPECT_DOUBLE_EQ(hud->waterView()->curWavePosition(), 60);
    AudioManager::sharedInstance().recordVolume.set(0.25);
    world.loop().pump();
    // A level of 0.25 raises the water by a quarter of the height: 60 - 0.25 * 60 = 45.
    EXPECT_DOUBLE_EQ(hud->waterView()->curWavePosition(), 45);
}

TEST_F(VoiceWidgetsTest, OverlayDrawsItsWaterLevel) {
    const auto hud = std::make_shared<QVAudioHUD>(CGRectMake(0, 0, 100, 100));
    const auto water = hud->waterView();
    // Points of the 28 x 60 water view, clear of the wave and the border.
    const CGPoint high = CGPointMake(14, 25);
    const CGPoint low = CGPointMake(14, 52);
    struct Case {
        double level;
        bool highWet;
        bool lowWet;
    };
    // The surface stands at 60 * (1 - level). At 0 it is on the bottom edge and both points are
    // dry; at 0.25 it is at 45, above the low point at 52 but below the high one at 25; at 0.75 it
    // is at 15 and both are under water.
    const Case cases[] = {{0, false, false}, {0.25, false, true}, {0.75, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        AudioManager::sharedInstance().recordVolume.set(c.level);
        world.loop().pump();
        water->tick();
        // Drawn at scale 1, so a point of the view is the pixel with the same coordinates.
        Bitmap drawn = ViewRenderer::drawView(*water, 1);
        ASSERT_EQ(drawn.width(), 28);
        const auto wet = [&](CGPoint point) {
            const std::uint8_t* pixel = drawn.pixel(static_cast<int>(point.x), static_cast<int>(point.y));
            return pixel[0] == 241 && pixel[1] == 122 && pixel[2] == 93;
        };
        EXPECT_EQ(wet(high), c.highWet);
        EXPECT_EQ(wet(low), c.lowWet);
    }
    EXPECT_TRUE(ViewRenderer::drawViewToPNG(*hud, world.homeRoot() / "hud.png"));
}

TEST_F(VoiceWidgetsTest, ALevelArrivingAfterTheOverlayWentIsDropped) {
    auto hud = std::make_shared<QVAudioHUD>(CGRectMake(0, 0, 100, 100));
    AudioManager::sharedInstance().recordVolume.set(0.5);  // the change waits on the main queue
    hud.reset();
    // The queued change must still be run, as the count shows, and must do no harm with the
    // overlay gone. The next level queues nothing, which shows that the observer left together
    // with the overlay.
    EXPECT_GE(world.loop().pump(), 1u);
    AudioManager::sharedInstance().recordVolume.set(0.7);  // no observer left
    EXPECT_EQ(world.loop().pump(), 0u);
}

TEST_F(VoiceWidgetsTest, WaterAnimationStopsOffScreen) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    auto hud = std::make_shared<QVAudioHUD>(CGRectMake(0, 0, 100, 100));
    window->addSubview(hud);
    const auto water = hud->waterView();
    world.clock().advance(100ms);
    const float phase = water->phase();
    EXPECT_GT(phase, 0.4f);
    EXPECT_TRUE(water->isAnimating());

    // Here an ancestor leaves the window, not the water view itself. The clock is moved on before
    // the check, which gives the animation a tick in which to notice that it is off screen.
    hud->removeFromSuperview();
    world.clock().advance(100ms);
    EXPECT_FALSE(water->isAnimating());
    const float stopped = water->phase();
    world.clock().advance(1s);
    // Compared exactly: after the stop a whole second must not move the phase at all.
    EXPECT_EQ(water->phase(), stopped);

    // A view taken out of its parent stops at once.
    auto loose = std::make_shared<UIView>();
    auto view = std::make_shared<VoiceWaterView>(CGRectMake(0, 0, 28, 60));
    loose->addSubview(view);
    view->removeFromSuperview();
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(VoiceWidgetsTest, WaterAmplitudeSwingsBetweenItsBounds) {
    VoiceWaterView view(CGRectMake(0, 0, 28, 60));
    // Both start outside the expected range of 1 to 1.5, so the first tick replaces them and they
    // end as the real extremes of 200 ticks.
    float lowest = 2;
    float highest = 0;
    for (int i = 0; i < 200; ++i) {
        view.tick();
        lowest = std::min(lowest, view.amplitude());
        highest = std::max(highest, view.amplitude());
    }
    EXPECT_NEAR(lowest, 1.0f, 0.011f);
    EXPECT_NEAR(highest, 1.5f, 0.011f);
    const std::vector<CGPoint> outline = view.waterOutline();
    // The outline of a view 28 pt wide has 32 points, and the last but one lies on the bottom edge
    // at 60. A change to the number or order of the closing points breaks these checks.
    EXPECT_EQ(outline.size(), 1u + 28u + 3u);
    EXPECT_EQ(outline[outline.size() - 2].y, 60);
}

}  // namespace
}  // namespace quelto
