#include "render/CompositionPlayer.h"

#include "platform/FakeAudioOutput.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "platform/PulseTestServer.h"
#include "projectfixture/ProjectFixture.h"
#include "render/CompositionBuilder.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace rendivo::test {
namespace {

constexpr double kTick = 1.0 / 30;

// What reached the player's callbacks; shared so that it outlives the player.
struct Seen {
    std::vector<std::pair<int, double>> frames;  // frame number, player time
    std::vector<double> ticks;
    int ends = 0;
};

class CompositionPlayerTest : public ::testing::Test {
protected:
    // `firstFrame`: where the screen file's first frame lies, as a capture
    // stamps it a little after the take's start.
    void load(double seconds, QSize renderSize = {320, 180}, double firstFrame = -1) {
        TakeLayout layout;
        layout.duration = seconds;
        layout.segments.front().firstFrame = firstFrame;
        layout.microphone = ToneLayout{};
        project = writeProject(dir.path(), layout);
        built = CompositionBuilder::buildBlocking(project, dir.path());
        video = composition(renderSize);
    }

    std::shared_ptr<const VideoComposition> composition(QSize renderSize) {
        return std::make_shared<const VideoComposition>(videoComposition(
            built, project, RecordingEvents{}, 30, true, std::nullopt, renderSize.width(), renderSize.height()));
    }

    std::unique_ptr<CompositionPlayer> makePlayer(std::unique_ptr<AudioOutput> output) {
        CompositionPlayer::Dependencies deps;
        deps.audioOutput = std::move(output);
        deps.audioReader = std::make_shared<FfmpegAudioFileReader>();
        deps.decoders = FfmpegVideoTrackDecoder::factory();
        auto player = std::make_unique<CompositionPlayer>(std::move(deps));
        player->replaceCurrentItem(PlayerItem{built.composition, video, std::nullopt});
        auto seen = this->seen;
        player->setFrameSink([seen](const QImage& frame, double time) {
            seen->frames.emplace_back(frameNumberOf(frame), time);
            seen->last = frame;
        });
        player->addPeriodicTimeObserver(kTick, [seen](double time) { seen->ticks.push_back(time); });
        player->addEndObserver([seen] { ++seen->ends; });
        return player;
    }

    // The real output on the test command's sound server, or none when no
    // server is configured (the player then plays silently).
    static std::unique_ptr<AudioOutput> pulseOutput() { return CompositionPlayer::defaultDependencies().audioOutput; }

    bool seekAndWait(CompositionPlayer& player, double seconds, double tolerance = 0) {
        bool done = false;
        player.seek(seconds, tolerance, tolerance, [&](bool) { done = true; });
        return QTest::qWaitFor([&] { return done; }, 20000);
    }

    struct SeenWithImage : Seen {
        QImage last;
    };

    // The players play into the test server's one output, where the capture
    // tests listen for their own tones.
    SoundServerLock soundLock;
    TempDir dir;
    RecordingProject project;
    BuiltComposition built;
    std::shared_ptr<const VideoComposition> video;
    std::shared_ptr<SeenWithImage> seen = std::make_shared<SeenWithImage>();
};

TEST_F(CompositionPlayerTest, ExactSeekCompletesAfterTheSinkGotTheFrame) {
    load(5);
    auto player = makePlayer(pulseOutput());
    std::size_t framesAtCompletion = 0;
    bool finished = false;
    bool done = false;
    player->seek(4.0, 0, 0, [&](bool f) {
        finished = f;
        done = true;
        framesAtCompletion = seen->frames.size();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_TRUE(finished);
    ASSERT_EQ(framesAtCompletion, 1u);
    EXPECT_EQ(seen->frames[0], std::make_pair(120, 4.0));
    EXPECT_DOUBLE_EQ(player->currentTime(), 4.0);
    ASSERT_FALSE(seen->ticks.empty()) << "a seek is a time jump";
    EXPECT_DOUBLE_EQ(seen->ticks.back(), 4.0);
}

TEST_F(CompositionPlayerTest, BeforeTheScreensFirstFrameTheFirstFrameShows) {
    load(2, QSize(320, 180), 0.1);
    auto player = makePlayer(nullptr);
    for (const double t : {0.0, 0.05}) {
        ASSERT_TRUE(seekAndWait(*player, t));
        EXPECT_EQ(seen->frames.back().first, 3) << "at " << t;
    }
    ASSERT_TRUE(seekAndWait(*player, 0.5));
    EXPECT_EQ(seen->frames.back().first, 15) << "later times still read their own frame";
}

TEST_F(CompositionPlayerTest, ALaterSeekReplacesOneStillWaiting) {
    load(3);
    auto player = makePlayer(nullptr);
    std::vector<std::pair<double, bool>> completions;
    for (const double t : {0.5, 1.0, 2.0})
        player->seek(t, 1.0 / 60, 1.0 / 60, [&, t](bool f) { completions.emplace_back(t, f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions.size() == 3; }, 20000));
    EXPECT_EQ(completions, (std::vector<std::pair<double, bool>>{{0.5, false}, {1.0, false}, {2.0, true}}));
    ASSERT_EQ(seen->frames.size(), 1u) << "only the last seek's frame is shown";
    EXPECT_EQ(seen->frames[0].first, 60);
}

TEST_F(CompositionPlayerTest, PlayingTicksAtMultiplesOfTheIntervalAndStopsOnceAtTheEnd) {
    load(1.5);
    auto player = makePlayer(pulseOutput());
    EXPECT_EQ(player->playsSound(), pulseServerConfigured()) << "the clock follows the sound where there is a server";
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->ends > 0; }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(seen->ends, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), built.composition->duration().seconds());
    ASSERT_GE(seen->ticks.size(), 5u);
    for (std::size_t i = 0; i < seen->ticks.size(); ++i) {
        const double k = seen->ticks[i] / kTick;
        EXPECT_NEAR(k, std::round(k), 1e-6) << seen->ticks[i];
        if (i > 0) {
            EXPECT_GT(seen->ticks[i], seen->ticks[i - 1]);
        }
    }
    ASSERT_FALSE(seen->frames.empty());
    for (std::size_t i = 1; i < seen->frames.size(); ++i)
        EXPECT_GT(seen->frames[i].first, seen->frames[i - 1].first) << "frames in order";
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->frames.back().first == 44; }, 20000))
        << "the picture rests on the last frame";
}

TEST_F(CompositionPlayerTest, ANewVideoCompositionShowsOnTheNextExactSeek) {
    // A 16:9 screen in a 4:3 frame: bars above and below.
    load(2, QSize(320, 240));
    auto player = makePlayer(nullptr);
    ASSERT_TRUE(seekAndWait(*player, 1.0));
    const int dark = qGray(seen->last.pixel(160, 232));
    EXPECT_LT(dark, 50);

    RecordingProject blurred = project;
    blurred.edit.sources.background = SourceFitBackground::blurred;
    player->setVideoComposition(std::make_shared<const VideoComposition>(
        videoComposition(built, blurred, RecordingEvents{}, 30, true, std::nullopt, 320, 240)));
    ASSERT_TRUE(seekAndWait(*player, player->currentTime()));
    EXPECT_DOUBLE_EQ(seen->frames.back().second, 1.0);
    EXPECT_GT(qGray(seen->last.pixel(160, 232)), dark + 40) << "the bars are now the blurred screen";
}

TEST_F(CompositionPlayerTest, ClearingTheItemStopsFramesAndSound) {
    load(3);
    auto output = std::make_unique<FakeAudioOutput>();
    FakeAudioOutput* sound = output.get();
    auto player = makePlayer(std::move(output));
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound->written().empty() && !seen->frames.empty(); }, 20000));
    EXPECT_TRUE(sound->isPlaying());
    player->replaceCurrentItem(std::nullopt);
    const std::size_t frames = seen->frames.size();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(sound->isPlaying());
    QTest::qWait(200);
    EXPECT_TRUE(sound->written().empty()) << "nothing queued or written after clearing";
    EXPECT_EQ(seen->frames.size(), frames);
    player->play();
    EXPECT_FALSE(player->isPlaying()) << "nothing to play";
}

TEST_F(CompositionPlayerTest, SoundFollowsTheMixAndTheClockFollowsTheSound) {
    load(3);
    auto output = std::make_unique<FakeAudioOutput>();
    FakeAudioOutput* sound = output.get();
    auto player = makePlayer(std::move(output));
    AudioMix muted;
    muted.inputParameters.push_back({BuiltComposition::kMicrophoneTrackID, {{MediaTime{0, 48000}, MediaTime{0, 48000}, 0, 0}}});
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound->written().size() >= 4800 * 2; }, 20000));
    float loudest = 0;
    for (float v : sound->written())
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.1f);
    // The clock waits for the sound.
    QTest::qWait(100);
    EXPECT_LT(player->currentTime(), 0.05);
    sound->setPlayedSeconds(0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentTime() >= 0.1; }, 5000));

    player->pause();
    player->setAudioMix(muted);
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound->written().size() >= 4800 * 2; }, 20000));
    for (float v : sound->written())
        ASSERT_EQ(v, 0.0f);
}

TEST_F(CompositionPlayerTest, DestroyedWhilePlayingNothingArrivesAfterwards) {
    load(3);
    auto player = makePlayer(pulseOutput());
    player->seek(1.0, 0, 0, [seen = seen](bool) { seen->ticks.push_back(-1); });
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->frames.size() >= 3; }, 20000));
    player->seek(2.0, 0, 0, [seen = seen](bool) { seen->ticks.push_back(-2); });
    player.reset();
    const auto frames = seen->frames.size();
    const auto ticks = seen->ticks.size();
    QTest::qWait(300);
    EXPECT_EQ(seen->frames.size(), frames);
    EXPECT_EQ(seen->ticks.size(), ticks);
}

TEST_F(CompositionPlayerTest, WithoutASoundServerItStillPlaysToTheEnd) {
    load(1);
    std::unique_ptr<AudioOutput> output;
    {
        ScopedEnvironment noServer("PULSE_SERVER", "unix:/nonexistent/rendivo-no-server");
        output = pulseOutput();
        auto player = makePlayer(std::move(output));
        EXPECT_FALSE(player->playsSound());
        player->play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen->ends > 0; }, 30000));
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(seen->frames.empty());
    }
}

TEST_F(CompositionPlayerTest, SeekTaskResumesWithTheSeekResult) {
    load(2);
    auto player = makePlayer(nullptr);
    auto task = player->seekTo(1.5);
    const bool finished = QCoro::waitFor(task);
    EXPECT_TRUE(finished);
    ASSERT_FALSE(seen->frames.empty());
    EXPECT_EQ(seen->frames.back().first, 45);
}

}  // namespace
}  // namespace rendivo::test
