// The running take's tick, checkpoints, pause and resume, on the manual
// time source and a host clock the test moves.

#include "TakeHarness.h"

#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include <stdexcept>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::TakeHarness;

namespace {

using rendivo::test::kSecondNs;
// One tick is 100 ms in nanoseconds, so 100 ticks are ten seconds of manual time.
constexpr std::int64_t kTick = 100'000'000;

// The host clock and the manual tick source move separately. This lets each test show which one
// elapsed time and checkpoints follow.
class TakeTickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The write is recorded before it may throw, so writes counts failed attempts too. When
        // the write does not fail, the default writer stores the file, so readProject sees real
        // content.
        parts().projectFileWriter = [this](const QString& path, const QByteArray& data) {
            writes.push_back(QJsonDocument::fromJson(data).object());
            if (failWrites)
                throw std::runtime_error("read-only folder");
            defaultProjectFileWriter()(path, data);
        };
        ASSERT_TRUE(take.startRecording());
        // This is the host time at the start, used later as the baseline for host seconds.
        startHost = take.parts.hostTimeNs.load();
        ASSERT_EQ(writes.size(), 1u);  // the first checkpoint
    }
    rendivo::test::CoordinatorParts& parts() { return take.parts; }
    void moveHost(std::int64_t ns) { take.parts.hostTimeNs += ns; }
    void ticks(int count) {
        for (int i = 0; i < count; ++i)
            take.advance(kTick);
    }

    TakeHarness take;
    std::vector<QJsonObject> writes;
    bool failWrites = false;
    std::int64_t startHost = 0;
};

}  // namespace

// Elapsed follows the host clock: after 2 s of host time and one 0.1 s tick it reads 2.0. Ticks
// still count while paused, and the periodic checkpoint on the 100th tick is written with the
// duration held at 2.0. No elapsedChanged signal is emitted.
TEST_F(TakeTickerTest, APauseHoldsElapsedAndItsCheckpointsAndIsCutFromTheDuration) {
    RecordingCoordinator& c = *take.coordinator;
    LogCapture log("recording");
    moveHost(2 * kSecondNs);
    ticks(1);
    EXPECT_DOUBLE_EQ(c.elapsed(), 2.0);

    c.pause();
    EXPECT_EQ(c.state(), RecordingState::paused());
    QSignalSpy elapsedChanges(&c, &CoordinatorProperties::elapsedChanged);
    moveHost(3 * kSecondNs);
    ticks(98);
    EXPECT_EQ(writes.size(), 1u);
    // The tick count is 1 before the pause plus 98 plus this one, for 100.
    ticks(1);  // the 100th tick since the start
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_DOUBLE_EQ(writes[1].value(QStringLiteral("duration")).toDouble(), 2.0);
    EXPECT_EQ(writes[1].value(QStringLiteral("status")).toString(), QStringLiteral("recording"));
    EXPECT_EQ(elapsedChanges.count(), 0);
    EXPECT_DOUBLE_EQ(c.elapsed(), 2.0);
    EXPECT_EQ(c.ticksSinceCheckpoint(), 0);

    // Pausing again and resuming while recording do nothing.
    c.pause();
    c.resume();
    EXPECT_EQ(c.state(), RecordingState::recording());
    c.resume();
    EXPECT_EQ(c.state(), RecordingState::recording());
    // Only the first pause and the first resume log a line; the repeated calls add nothing.
    const QStringList expected{QStringLiteral("default: Paused at 2.000000s"), QStringLiteral("default: Resumed")};
    EXPECT_EQ(log.lines(), expected);

    moveHost(kSecondNs);
    ticks(1);
    // Elapsed is 2 s before the pause plus 1 s after it; the 3 paused seconds are cut out.
    EXPECT_DOUBLE_EQ(c.elapsed(), 3.0);
    c.checkpoint();
    ASSERT_EQ(writes.size(), 3u);
    const double hostSeconds = double(take.parts.hostTimeNs.load() - startHost) / kSecondNs;
    // The host clock has moved 2 + 3 + 1 = 6 s, so the duration is 6 minus the 3 paused seconds,
    // which is 3.
    EXPECT_DOUBLE_EQ(writes[2].value(QStringLiteral("duration")).toDouble(), hostSeconds - 3.0);
    // A checkpoint asked for between periodic ones leaves the tick count.
    EXPECT_EQ(c.ticksSinceCheckpoint(), 1);
}

// A failed write is logged once and nothing else changes. State, project, warnings and the file on
// disk all stay as they were at the last good checkpoint.
TEST_F(TakeTickerTest, AFailingCheckpointOnlyLogs) {
    RecordingCoordinator& c = *take.coordinator;
    LogCapture log("recording");
    // These values are captured before writes start failing, so they describe the checkpoint
    // written by startRecording.
    const QJsonObject onDisk = TakeHarness::readProject(take.projectFolder());
    const std::optional<RecordingProject> project = c.project();
    const QStringList warnings = c.warnings();
    failWrites = true;
    c.checkpoint();
    EXPECT_EQ(log.count(QStringLiteral("Checkpoint write failed: ")), 1);
    EXPECT_EQ(c.state(), RecordingState::recording());
    EXPECT_EQ(c.project(), project);
    EXPECT_EQ(c.warnings(), warnings);
    EXPECT_EQ(TakeHarness::readProject(take.projectFolder()), onDisk);
}

TEST_F(TakeTickerTest, CheckpointsListEverySegmentFileInOrder) {
    RecordingCoordinator& c = *take.coordinator;
    // Two more segments as source switches leave them (one has no file yet).
    c.updateSegments([](std::vector<ScreenSegment>& segments) {
        // The nullptr entry makes a segment with no file. Indexes continue from the current count
        // plus one.
        for (const char* file : std::initializer_list<const char*>{"screen-02.mov", nullptr, "screen-03.mov"}) {
            ScreenSegment segment;
            segment.index = int(segments.size()) + 1;
            if (file)
                segment.change.file = QString::fromLatin1(file);
            segments.push_back(std::move(segment));
        }
    });
    c.checkpoint();
    // The first segment's file goes under "screen" and later files go under "screenSegments" in
    // order. The segment with no file is left out.
    const QJsonObject media = writes.back().value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    EXPECT_EQ(media.value(QStringLiteral("screenSegments")).toArray(),
              (QJsonArray{QStringLiteral("screen-02.mov"), QStringLiteral("screen-03.mov")}));
    EXPECT_FALSE(media.contains(QStringLiteral("events")));
    // Outside recording and paused nothing is written.
    c.setState(RecordingState::stopping());
    c.checkpoint();
    // Only the start checkpoint and the one above were written; the checkpoint asked for in the
    // stopping state added nothing.
    EXPECT_EQ(writes.size(), 2u);
    c.setState(RecordingState::recording());
}
