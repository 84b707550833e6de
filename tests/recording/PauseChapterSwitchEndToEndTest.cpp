// A whole take that pauses, marks a chapter and changes its source, with
// real clocks and the FFmpeg writer: five seconds on the first display, a
// pause of one second, a chapter, a switch to the second display, one more
// second, and the project the stop leaves.

#include "RealClockTake.h"

#include "model/ErrorLog.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>

using namespace rendivo;
using rendivo::test::RealClockTake;

namespace {

// Copies both arguments into locals before the first suspension. The caller passes a temporary
// selection that is destroyed at the end of its statement while this coroutine may still be
// suspended. The answer goes through a shared pointer so the test can poll it after the call
// returns.
QCoro::Task<> switchInto(RecordingCoordinator& coordinator, const CaptureSourceSelection& selectionArgument,
                         const std::shared_ptr<std::optional<bool>>& answerArgument) {
    const CaptureSourceSelection selection = selectionArgument;
    const std::shared_ptr<std::optional<bool>> answer = answerArgument;
    QCoro::Task<bool> switching = coordinator.switchSource(selection);
    *answer = co_await switching;
}

}  // namespace

TEST(PauseChapterSwitchEndToEnd, TheProjectHoldsBothSegmentsTheChapterAndThePausedDuration) {
    // The last check runs ffprobe on every track file, so without it the test is skipped rather
    // than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // The error log is shared, so it is cleared so that nothing from earlier tests carries over.
    ErrorLog::shared().clear();
    // Two displays are offered so that display 2, "Second", exists for the switch.
    RealClockTake take(QSizeF(640, 360), true);
    RecordingCoordinator& coordinator = take.coordinator;
    QStringList calls;
    // Records the callbacks in order: the stop must report finished before idle.
    coordinator.setOnFinished([&](const ProjectStore::Entry&) { calls << QStringLiteral("finished"); });
    coordinator.setOnIdle([&] { calls << QStringLiteral("idle"); });

    RecordingConfiguration configuration = RealClockTake::configuration();
    configuration.frameRate = CaptureFrameRate::fps30;
    QCoro::Task<> starting = coordinator.startRecording(configuration);
    ASSERT_TRUE(take.pumpUntil([&] { return coordinator.state().is(RecordingState::Case::recording); }));
    // The project folder is read while the take is running and its package exists.
    const QString folder = coordinator.package()->directory();

    take.pumpUntil([&] { return take.clockNow() >= 5.0; });
    coordinator.pause();
    // The chapter is expected at this moment: the paused second is not counted on the take's
    // clock.
    const double pausedAt = take.clockNow();
    take.run(std::chrono::seconds(1));
    coordinator.resume();
    coordinator.addChapter();

    // A lower bound for where the second segment may begin.
    const double switchRequestedAt = take.clockNow();
    auto switched = std::make_shared<std::optional<bool>>();
    QCoro::Task<> switching =
        switchInto(coordinator, CaptureSourceSelection::display(2, QStringLiteral("Second")), switched);
    // Pumps events until the coroutine has written the switch's answer.
    ASSERT_TRUE(take.pumpUntil([&] { return switched->has_value(); }));
    ASSERT_EQ(*switched, true);
    const double switchedAt = take.clockNow();
    take.pumpUntil([&] { return take.clockNow() >= switchedAt + 1.0; });

    // With no presentation passed in, the take uses the headless one, so its recording bar can
    // list its flashes.
    auto* bar = dynamic_cast<HeadlessRecordingBar*>(coordinator.hud());
    ASSERT_NE(bar, nullptr);
    const std::vector<HeadlessRecordingBar::Flash> flashes = bar->flashes();
    // Read before the stop: the saved duration must fall between this value and half a second
    // after it.
    const double clockAtStop = take.clockNow();
    QCoro::Task<> stopping = coordinator.stop();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));

    EXPECT_EQ(calls, QStringList({QStringLiteral("finished"), QStringLiteral("idle")}));
    EXPECT_TRUE(coordinator.warnings().isEmpty()) << coordinator.warnings().join(QStringLiteral("; ")).toStdString();
    const auto chapterFlash = HeadlessRecordingBar::Flash{QStringLiteral("Chapter 1 added"), 1.8};
    const auto switchFlash = HeadlessRecordingBar::Flash{QStringLiteral("Now recording Second"), 1.8};
    EXPECT_NE(std::find(flashes.begin(), flashes.end(), chapterFlash), flashes.end());
    EXPECT_NE(std::find(flashes.begin(), flashes.end(), switchFlash), flashes.end());

    const QJsonObject project = RealClockTake::readProject(folder);
    EXPECT_EQ(project.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    const double duration = project.value(QStringLiteral("duration")).toDouble();
    // About 6 s, but a loaded machine makes the switch and the stop slower:
    // the duration is the take's clock where it was stopped.
    EXPECT_GE(duration, clockAtStop);
    EXPECT_LE(duration, clockAtStop + 0.5);
    // At least 5 s before the pause plus 1 s after the switch; the paused second adds nothing.
    EXPECT_GE(clockAtStop, 6.0);
    const QJsonObject media = project.value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    // The first segment keeps `screen.mov`; the display taken after the switch is written to
    // `screen-02.mov` and listed under screenSegments.
    EXPECT_EQ(media.value(QStringLiteral("screenSegments")).toArray(), QJsonArray({QStringLiteral("screen-02.mov")}));
    EXPECT_EQ(media.value(QStringLiteral("events")).toString(), QStringLiteral("events.json"));
    EXPECT_EQ(media.value(QStringLiteral("thumbnail")).toString(), QStringLiteral("thumbnail.jpg"));

    const QJsonArray sources = project.value(QStringLiteral("sources")).toArray();
    ASSERT_EQ(sources.size(), 2);
    const QJsonObject second = sources[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("file")).toString(), QStringLiteral("screen-02.mov"));
    // The second segment begins between the request and the switch's answer.
    EXPECT_GE(second.value(QStringLiteral("t")).toDouble(), switchRequestedAt - 0.05);
    EXPECT_LE(second.value(QStringLiteral("t")).toDouble(), switchedAt + 0.2);

    const QJsonArray chapters = project.value(QStringLiteral("chapters")).toArray();
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters[0].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Chapter 1"));
    // The pause is not counted: the chapter sits where the pause began.
    EXPECT_NEAR(chapters[0].toObject().value(QStringLiteral("time")).toDouble(), pausedAt, 0.05);
    // The chapter also has to sit near the 5 s mark where the pause began.
    EXPECT_NEAR(chapters[0].toObject().value(QStringLiteral("time")).toDouble(), 5.0, 0.2);

    // `probeFailure` returns an empty string when ffprobe reads the file, so every track must
    // compare equal to QString().
    for (const char* track : {"screen.mov", "screen-02.mov", "camera.mov", "microphone.mov", "systemAudio.mov"})
        EXPECT_EQ(RealClockTake::probeFailure(QDir(folder).filePath(QString::fromLatin1(track))), QString()) << track;
}
