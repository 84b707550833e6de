/*
 * Tests CompositionPlayer against a project fixture written into a temporary folder. load writes a
 * take, builds its composition blocking and derives a video composition at a render size.
 * makePlayer wires a player to an audio output, an FFmpeg audio reader unless another is passed,
 * the FFmpeg decoder factory and an optional time source. It then routes every delivered frame,
 * periodic tick and end into a shared SeenWithImage record. Each test drives the player and spins
 * the Qt event loop with qWaitFor until the record shows the outcome. Frame numbers follow 30 fps,
 * so frame 120 means 4.0 s.
 */
#include "render/CompositionPlayer.h"

#include "platform/FakeAudioOutput.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "platform/ManualTimeSource.h"
#include "platform/PulseTestServer.h"
#include "projectfixture/ProjectFixture.h"
#include "render/CompositionBuilder.h"
#include "support/GuiTurns.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace rendivo::test {
namespace {

// One frame at 30 fps: the periodic observer's interval, so ticks are expected at i/30 s.
constexpr double kTick = 1.0 / 30;

// What reached the player's callbacks; shared so that it outlives the player.
struct Seen {
    // In delivery order; the frame number is what frameNumberOf reads from the image.
    std::vector<std::pair<int, double>> frames;  // frame number, player time
    // Times passed to the periodic observer; some tests also push negative markers here from seek
    // completions.
    std::vector<double> ticks;
    // Number of end-observer calls; the playing test requires it to stay at 1.
    int ends = 0;
};

class CompositionPlayerTest : public ::testing::Test {
protected:
    // `firstFrame`: where the screen file's first frame lies, as a capture
    // stamps it a little after the take's start.
    void load(double seconds, QSize renderSize = {320, 180}, double firstFrame = -1) {
        // Each call replaces project, built and video, so a test calls it once before making its
        // players.
        TakeLayout layout;
        layout.duration = seconds;
        // Relies on the default layout having at least one segment.
        layout.segments.front().firstFrame = firstFrame;
        // A microphone tone gives the mix audible sound; the mix test expects a peak above 0.1.
        layout.microphone = ToneLayout{};
        project = writeProject(dir.path(), layout);
        // Built blocking so each test starts with a finished composition.
        built = CompositionBuilder::buildBlocking(project, dir.path());
        video = composition(renderSize);
    }

    std::shared_ptr<const VideoComposition> composition(QSize renderSize) {
        // Const and shared because the player keeps the pointer after this returns; the
        // RecordingEvents passed are empty.
        return std::make_shared<const VideoComposition>(videoComposition(
            built, project, RecordingEvents{}, 30, true, std::nullopt, renderSize.width(), renderSize.height()));
    }

    std::unique_ptr<CompositionPlayer> makePlayer(std::unique_ptr<AudioOutput> output,
                                                  std::shared_ptr<TimeSource> time = nullptr,
                                                  std::shared_ptr<const AudioFileReader> reader = nullptr) {
        CompositionPlayer::Dependencies deps;
        deps.audioOutput = std::move(output);
        // A test may pass a reader that delays opening; otherwise the FFmpeg one.
        deps.audioReader = reader ? std::move(reader) : std::make_shared<FfmpegAudioFileReader>();
        deps.decoders = FfmpegVideoTrackDecoder::factory();
        deps.time = std::move(time);
        auto player = std::make_unique<CompositionPlayer>(std::move(deps));
        // The player starts with the built composition and the fixture's current video
        // composition.
        player->replaceCurrentItem(PlayerItem{built.composition, video, std::nullopt});
        // A copy of the shared pointer, so the callbacks own the record rather than reaching it
        // through this; deliveries after the player is destroyed would still land there and be
        // counted.
        auto seen = this->seen;
        player->setFrameSink([seen](const QImage& frame, double time) {
            seen->frames.emplace_back(frameNumberOf(frame), time);
            // Kept for the pixel checks of the background tests.
            seen->last = frame;
        });
        player->addPeriodicTimeObserver(kTick, [seen](double time) { seen->ticks.push_back(time); });
        player->addEndObserver([seen] { ++seen->ends; });
        return player;
    }

    // The real output on the test command's sound server, or none when no
    // server is configured (the player then plays silently).
    static std::unique_ptr<AudioOutput> pulseOutput() { return CompositionPlayer::defaultDependencies().audioOutput; }

    // Tolerance is used both before and after the target, so 0 asks for an exact frame; returns
    // whether the completion arrived within 20 s, whatever its finished flag.
    bool seekAndWait(CompositionPlayer& player, double seconds, double tolerance = 0) {
        bool done = false;
        player.seek(seconds, tolerance, tolerance, [&](bool) { done = true; });
        return QTest::qWaitFor([&] { return done; }, 20000);
    }

    // Seen plus the latest image, which makePlayer's sink fills in.
    struct SeenWithImage : Seen {
        QImage last;
    };

    // The players play into the test server's one output, where the capture
    // tests listen for their own tones.
    SoundServerLock soundLock;
    // Declared before project, built and video, so it is destroyed after them and the written
    // files outlive the handles.
    TempDir dir;
    RecordingProject project;
    BuiltComposition built;
    std::shared_ptr<const VideoComposition> video;
    std::shared_ptr<SeenWithImage> seen = std::make_shared<SeenWithImage>();
};

TEST_F(CompositionPlayerTest, ExactSeekCompletesAfterTheSinkGotTheFrame) {
    // With a sound server the player's clock follows the real output, so the test first waits
    // until the player reports sound exactly when a server is configured.
    load(5);
    auto player = makePlayer(pulseOutput());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->playsSound() == pulseServerConfigured(); }, 20000))
        << "the clock follows the sound where there is a server";
    std::size_t framesAtCompletion = 0;
    bool finished = false;
    bool done = false;
    player->seek(4.0, 0, 0, [&](bool f) {
        finished = f;
        done = true;
        // Counted inside the completion: 1 proves the sink got the frame before the seek reported
        // done.
        framesAtCompletion = seen->frames.size();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_TRUE(finished);
    ASSERT_EQ(framesAtCompletion, 1u);
    // 4.0 s × 30 fps = frame 120, delivered with player time 4.0.
    EXPECT_EQ(seen->frames[0], std::make_pair(120, 4.0));
    EXPECT_DOUBLE_EQ(player->currentTime(), 4.0);
    ASSERT_FALSE(seen->ticks.empty()) << "a seek is a time jump";
    EXPECT_DOUBLE_EQ(seen->ticks.back(), 4.0);
}

TEST_F(CompositionPlayerTest, BeforeTheScreensFirstFrameTheFirstFrameShows) {
    // The screen's first frame is stamped at 0.1 s, which is frame 3 at 30 fps.
    load(2, QSize(320, 180), 0.1);
    auto player = makePlayer(nullptr);
    // Both times lie before 0.1 s, where the file has no frame yet; the first one, 3, is expected.
    for (const double t : {0.0, 0.05}) {
        ASSERT_TRUE(seekAndWait(*player, t));
        EXPECT_EQ(seen->frames.back().first, 3) << "at " << t;
    }
    ASSERT_TRUE(seekAndWait(*player, 0.5));
    // 0.5 s × 30 = 15.
    EXPECT_EQ(seen->frames.back().first, 15) << "later times still read their own frame";
}

TEST_F(CompositionPlayerTest, ALaterSeekReplacesOneStillWaiting) {
    load(3);
    auto player = makePlayer(nullptr);
    std::vector<std::pair<double, bool>> completions;
    // All three are issued before any completes; a 1/60 s tolerance is half a frame either side.
    for (const double t : {0.5, 1.0, 2.0})
        player->seek(t, 1.0 / 60, 1.0 / 60, [&, t](bool f) { completions.emplace_back(t, f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions.size() == 3; }, 20000));
    // The two superseded seeks finish with false, in issue order, and only the last with true.
    EXPECT_EQ(completions, (std::vector<std::pair<double, bool>>{{0.5, false}, {1.0, false}, {2.0, true}}));
    ASSERT_EQ(seen->frames.size(), 1u) << "only the last seek's frame is shown";
    // 2.0 s × 30 = frame 60.
    EXPECT_EQ(seen->frames[0].first, 60);
}

TEST_F(CompositionPlayerTest, PlayingTicksAtMultiplesOfTheIntervalAndStopsOnceAtTheEnd) {
    load(1.5);
    // Time moves only when told, so a slow or busy machine changes nothing.
    auto time = std::make_shared<ManualTimeSource>();
    auto player = makePlayer(nullptr, time);
    player->play();
    // 5 ms per step; the loop allows up to 1000 steps, 5 s of player time, for the 1.5 s item to
    // end.
    constexpr std::int64_t kStepNs = 5'000'000;
    for (int step = 0; step < 1000 && seen->ends == 0; ++step) {
        time->advance(kStepNs);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(seen->ends, 1);
    // A further second past the end must bring neither another end nor another tick.
    time->advance(200 * kStepNs);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->ends, 1) << "the end is reported once";
    EXPECT_EQ(time->pendingTimers(), 0) << "the ticks stopped";
    EXPECT_FALSE(player->isPlaying());
    const double duration = built.composition->duration().seconds();
    EXPECT_DOUBLE_EQ(player->currentTime(), duration);
    // Every multiple of the interval up to the end, once, in order.
    const auto intervals = static_cast<std::size_t>(std::floor(duration / kTick + 1e-9));
    ASSERT_EQ(seen->ticks.size(), intervals);
    for (std::size_t i = 0; i < seen->ticks.size(); ++i)
        EXPECT_NEAR(seen->ticks[i], double(i + 1) * kTick, 1e-9) << i;
    // Frames 0–44 cover 1.5 s at 30 fps; the end is exclusive, so 44 is the last picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen->frames.empty() && seen->frames.back().first == 44; }, 20000))
        << "the picture rests on the last frame";
    for (std::size_t i = 1; i < seen->frames.size(); ++i)
        EXPECT_GT(seen->frames[i].first, seen->frames[i - 1].first) << "frames in order";
}

TEST_F(CompositionPlayerTest, ANewVideoCompositionShowsOnTheNextExactSeek) {
    // A 16:9 screen in a 4:3 frame: bars above and below.
    load(2, QSize(320, 240));
    auto player = makePlayer(nullptr);
    ASSERT_TRUE(seekAndWait(*player, 1.0));
    // Row 232 lies in the lower bar.
    const int dark = qGray(seen->last.pixel(160, 232));
    EXPECT_LT(dark, 50);

    RecordingProject blurred = project;
    blurred.edit.sources.background = SourceFitBackground::blurred;
    player->setVideoComposition(std::make_shared<const VideoComposition>(
        videoComposition(built, blurred, RecordingEvents{}, 30, true, std::nullopt, 320, 240)));
    // Seeking exactly to the current time redraws that frame with the new composition; player time
    // stays 1.0.
    ASSERT_TRUE(seekAndWait(*player, player->currentTime()));
    EXPECT_DOUBLE_EQ(seen->frames.back().second, 1.0);
    EXPECT_GT(qGray(seen->last.pixel(160, 232)), dark + 40) << "the bars are now the blurred screen";
}

TEST_F(CompositionPlayerTest, ASeekWaitingWhileThePictureSettingsChangeCompletesWithTheNewOnes) {
    load(2, QSize(320, 240));
    auto player = makePlayer(nullptr);
    std::vector<bool> completions;
    // The new composition is set while this seek still waits for its frame.
    player->seek(1.0, 0, 0, [&](bool finished) { completions.push_back(finished); });
    RecordingProject blurred = project;
    blurred.edit.sources.background = SourceFitBackground::blurred;
    player->setVideoComposition(std::make_shared<const VideoComposition>(
        videoComposition(built, blurred, RecordingEvents{}, 30, true, std::nullopt, 320, 240)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completions.empty(); }, 20000)) << "the seek never completed";
    // One completion, finished: changing settings does not cancel the waiting seek.
    EXPECT_EQ(completions, std::vector<bool>{true});
    ASSERT_EQ(seen->frames.size(), 1u);
    EXPECT_DOUBLE_EQ(seen->frames[0].second, 1.0);
    // Above 50 where the default bars were below 50.
    EXPECT_GT(qGray(seen->last.pixel(160, 232)), 50) << "drawn with the new settings: blurred bars";
}

TEST_F(CompositionPlayerTest, ClearingTheItemStopsFramesAndSound) {
    load(3);
    auto output = std::make_unique<FakeAudioOutput>();
    // The player owns the output; this pointer stays valid only while the player lives.
    FakeAudioOutput* sound = output.get();
    auto player = makePlayer(std::move(output));
    player->play();
    // Waits for both sound and pictures before clearing, so the checks below see a real stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound->written().empty() && !seen->frames.empty(); }, 20000));
    EXPECT_TRUE(sound->isPlaying());
    player->replaceCurrentItem(std::nullopt);
    const std::size_t frames = seen->frames.size();
    EXPECT_FALSE(player->isPlaying());
    // The feeder stops the output on its own thread, soon after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound->isPlaying(); }, 5000));
    // A further 200 ms in which neither frames nor samples may arrive.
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
    // A microphone entry whose times and values are all zero; the test expects every sample
    // written under this mix to be 0.
    muted.inputParameters.push_back({BuiltComposition::kMicrophoneTrackID, {{MediaTime{0, 48000}, MediaTime{0, 48000}, 0, 0}}});
    player->play();
    // At least 9600 samples written before the peak is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound->written().size() >= 4800 * 2; }, 20000));
    float loudest = 0;
    for (float v : sound->written())
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.1f);
    // The clock waits for the sound.
    QTest::qWait(100);
    EXPECT_LT(player->currentTime(), 0.05);
    // Once the output reports 0.1 s played, the clock must reach 0.1.
    sound->setPlayedSeconds(0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentTime() >= 0.1; }, 5000));

    // Recorded before the change, so the wait below can tell the flush that follows the new mix.
    const int flushes = sound->flushCount();
    player->pause();
    player->setAudioMix(muted);
    player->play();
    // The feeder takes the requests on its own thread: what it wrote before
    // its flush is not of the new mix.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sound->flushCount() > flushes && sound->isPlaying() && sound->written().size() >= 4800 * 2; },
        20000));
    for (float v : sound->written())
        ASSERT_EQ(v, 0.0f);
}

TEST_F(CompositionPlayerTest, DestroyedWhilePlayingNothingArrivesAfterwards) {
    load(3);
    auto player = makePlayer(pulseOutput());
    // Completions push -1 and -2 into ticks, so a late completion would also change the count
    // checked below.
    player->seek(1.0, 0, 0, [seen = seen](bool) { seen->ticks.push_back(-1); });
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->frames.size() >= 3; }, 20000));
    // Left waiting when the player is destroyed on the next line.
    player->seek(2.0, 0, 0, [seen = seen](bool) { seen->ticks.push_back(-2); });
    player.reset();
    const auto frames = seen->frames.size();
    const auto ticks = seen->ticks.size();
    // Anything queued on other threads or the event loop has 300 ms to arrive.
    QTest::qWait(300);
    EXPECT_EQ(seen->frames.size(), frames);
    EXPECT_EQ(seen->ticks.size(), ticks);
}

TEST_F(CompositionPlayerTest, WithoutASoundServerItStillPlaysToTheEnd) {
    load(1);
    std::unique_ptr<AudioOutput> output;
    {
        // Only while the output is created: it points the sound server at a socket that does not
        // exist.
        ScopedEnvironment noServer("PULSE_SERVER", "unix:/nonexistent/rendivo-no-server");
        output = pulseOutput();
        auto player = makePlayer(std::move(output));
        // Without sound the player must run on its own clock.
        EXPECT_FALSE(player->playsSound());
        player->play();
        // 30 s for a 1 s item, as a slow machine may play well behind real time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen->ends > 0; }, 30000));
        EXPECT_FALSE(player->isPlaying());
        // Frames late for the end, the last one at least, are still shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen->frames.empty(); }, 20000));
    }
}

TEST_F(CompositionPlayerTest, SeekTaskResumesWithTheSeekResult) {
    load(2);
    auto player = makePlayer(nullptr);
    // The seek as a coroutine; waitFor spins the event loop until it resumes with the finished
    // flag.
    auto task = player->seekTo(1.5);
    const bool finished = QCoro::waitFor(task);
    EXPECT_TRUE(finished);
    ASSERT_FALSE(seen->frames.empty());
    // 1.5 s × 30 = frame 45.
    EXPECT_EQ(seen->frames.back().first, 45);
}

// Takes its time over opening each file, as a slow disk would.
class SlowOpeningAudioReader final : public AudioFileReader {
public:
    // The wait is called before each open, on whatever thread opens the file.
    explicit SlowOpeningAudioReader(std::function<void()> wait) : m_wait(std::move(wait)) {}
    std::unique_ptr<AudioFileStream> open(const QString& path, const AudioReadFormat& format) const override {
        // open is const, but calling a std::function is a const operation.
        m_wait();
        return m_reader.open(path, format);
    }

private:
    std::function<void()> m_wait;
    FfmpegAudioFileReader m_reader;
};

TEST_F(CompositionPlayerTest, NoCallWaitsOnASlowSoundServerOrOnTheMixing) {
    load(3);
    // The slow server and the slow disk each last until the GUI thread has
    // turned meanwhile: a call that waited for them on the GUI thread (or
    // for the mixing thread that waits for them) would never let it.
    // Slow only while the calls are made: the player's own teardown is not
    // what this measures.
    const GuiTurns guiTurns;
    // Shared pointers captured by value, so the wait can still run on the player's threads after
    // the test's locals change.
    const auto heldTheThread = std::make_shared<std::atomic<bool>>(false);
    const auto slow = std::make_shared<std::atomic<bool>>(true);
    const auto waiting = std::make_shared<std::atomic<int>>(0);
    // Sleeps 300 ms and then requires the GUI thread to have turned meanwhile; a call blocking the
    // GUI thread on this wait would make waitForTurns fail and set heldTheThread.
    const std::function<void()> slowWait = [turns = guiTurns.count(), heldTheThread, slow, waiting] {
        if (!slow->load())
            return;
        // Counts waits in progress so the test can wait for all to end before checking.
        ++*waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!turns->waitForTurns())
            *heldTheThread = true;
        --*waiting;
    };
    auto output = std::make_unique<FakeAudioOutput>();
    output->setServerWait(slowWait);
    FakeAudioOutput* sound = output.get();
    auto player = makePlayer(std::move(output), nullptr, std::make_shared<SlowOpeningAudioReader>(slowWait));
    // Sound only: drawing frames is work of the GUI thread that this does not measure.
    player->replaceCurrentItem(PlayerItem{built.composition, nullptr, std::nullopt});

    AudioMix muted;
    // All-zero entry for the microphone, as in the mix test.
    muted.inputParameters.push_back(
        {BuiltComposition::kMicrophoneTrackID, {{MediaTime{0, 48000}, MediaTime{0, 48000}, 0, 0}}});
    const std::vector<std::function<void()>> calls = {
        [&] { player->play(); },
        [&] { player->seek(1.0, 0, 0, {}); },
        [&] { player->setAudioMix(muted); },
        [&] { player->pause(); },
        [&] { player->play(); },
        [&] { player->seek(2.0, 0, 0, {}); },
        [&] { player->replaceCurrentItem(PlayerItem{built.composition, nullptr, std::nullopt}); },
        [&] { player->play(); },
        [&] { player->pause(); },
    };
    for (const auto& call : calls) {
        call();
        // Gives the event loop 100 ms of turns between calls.
        QTest::qWait(100);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound->flushCount() > 0; }, 10000)) << "the slow output was used";
    *slow = false;
    // Every wait must have ended before its verdict is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting->load() == 0; }, 30000));
    EXPECT_FALSE(heldTheThread->load());
}

}  // namespace
}  // namespace rendivo::test
