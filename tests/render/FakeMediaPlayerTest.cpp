/*
 * Exercises FakeMediaPlayer, a player whose seeks, ticks, ends and frames are driven by the test
 * rather than by real playback. Seeks either finish inside the call or wait in a queue until
 * completeSeeks, which can report success or failure. Observers and the frame sink receive only
 * what the emit calls send them, and a removed observer receives nothing more.
 */
#include "render/FakeMediaPlayer.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

TEST(FakeMediaPlayerTest, RecordsSeeksAndCompletesThemAtOnceOrOnCommand) {
    FakeMediaPlayer player;
    std::vector<bool> completions;
    // Seeks finish at once by default: the callback runs inside seek with true, and the time moves
    // to 2.
    player.seek(2, 0, 0, [&](bool f) { completions.push_back(f); });
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(player.currentTime(), 2);

    player.setCompletesSeeksAtOnce(false);
    player.seek(3, 1.0 / 60, 1.0 / 60, [&](bool f) { completions.push_back(f); });
    player.seek(4, 0.5, 0.25, [&](bool f) { completions.push_back(f); });
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(player.pendingSeekCount(), 2u);
    // Both queued seeks finish in order with true, and the time ends at the last target, 4.
    player.completeSeeks();
    EXPECT_EQ(completions, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(player.currentTime(), 4);
    EXPECT_EQ(player.seeks(), (std::vector<FakeMediaPlayer::Seek>{{2, 0, 0}, {3, 1.0 / 60, 1.0 / 60}, {4, 0.5, 0.25}}));

    // The coroutine form waits for the command.
    auto task = player.seekTo(5);
    EXPECT_EQ(player.pendingSeekCount(), 1u);
    // Ten milliseconds later the pending seek is completed with false; waitFor runs the event loop
    // until then, and the task yields false.
    QTimer::singleShot(10, [&] { player.completeSeeks(false); });
    EXPECT_FALSE(QCoro::waitFor(task));
    EXPECT_EQ(player.currentTime(), 4) << "an unfinished seek leaves the time";
}

TEST(FakeMediaPlayerTest, TicksEndsAndFramesReachTheirObserversUntilRemoved) {
    FakeMediaPlayer player;
    std::vector<double> ticks;
    int ends = 0;
    std::vector<double> frames;
    const auto tick = player.addPeriodicTimeObserver(1.0 / 30, [&](double t) { ticks.push_back(t); });
    const auto end = player.addEndObserver([&] { ++ends; });
    player.setFrameSink([&](const QImage&, double t) { frames.push_back(t); });
    player.play();
    player.emitTick(0.5);
    player.emitFrame(QImage(2, 2, QImage::Format_ARGB32_Premultiplied), 0.5);
    // The end also stops playback, as the check after it shows.
    player.emitEnd();
    EXPECT_FALSE(player.isPlaying());
    player.removeTimeObserver(tick);
    player.removeEndObserver(end);
    player.emitTick(0.6);
    player.emitEnd();
    EXPECT_EQ(ticks, std::vector<double>{0.5});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(frames, std::vector<double>{0.5});
    EXPECT_EQ(player.timeObserverCount(), 0u);
    EXPECT_EQ(player.endObserverCount(), 0u);
}

}  // namespace
}  // namespace rendivo::test
