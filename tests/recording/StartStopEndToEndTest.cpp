// A whole take on the synthetic devices with real clocks and the FFmpeg
// writer: start, three seconds of recording, stop, and what the library
// folder then holds.

#include "RealClockTake.h"

#include "model/ErrorLog.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QStandardPaths>

using namespace rendivo;
using rendivo::test::RealClockTake;

// Skipped, not failed, where ffprobe can't be found on the path.
TEST(StartStopEndToEnd, AWholeTakeOnTheSyntheticDevices) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // The error log is shared by the process and is cleared so this take starts with no entries.
    ErrorLog::shared().clear();
    // Synthetic devices at 1280 × 720; the thumbnail below is expected at half that size on each
    // side, 640 × 360.
    RealClockTake take(QSizeF(1280, 720));
    RecordingCoordinator& coordinator = take.coordinator;

    QStringList states;
    // Records every state change in order, so the whole sequence is compared and is printed if
    // recording never begins.
    QObject::connect(&coordinator, &CoordinatorProperties::stateChanged,
                     [&] { states << coordinator.state().description(); });
    QStringList calls;
    bool idleWhenFinished = false;
    // Checks, at the moment the finished callback runs, that the coordinator is already idle with
    // elapsed 0, no active project in the store and no hidden windows.
    coordinator.setOnFinished([&](const ProjectStore::Entry&) {
        calls << QStringLiteral("finished");
        idleWhenFinished = coordinator.state().is(RecordingState::Case::idle) && coordinator.elapsed() == 0 &&
                           !take.store.activeRecordingProjectID() && coordinator.hiddenWindows().empty();
    });
    coordinator.setOnIdle([&] { calls << QStringLiteral("idle"); });

    QCoro::Task<> starting = coordinator.startRecording(RealClockTake::configuration());
    ASSERT_TRUE(take.pumpUntil([&] { return coordinator.state().is(RecordingState::Case::recording); }))
        << states.join(QStringLiteral(", ")).toStdString();
    const QString folder = coordinator.package()->directory();
    take.run(std::chrono::seconds(3));
    // Read before the stop, so the saved duration must be at least this value.
    const double clockAtStop = take.clockNow();

    QCoro::Task<> stopping = coordinator.stop();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));
    // The finished callback runs before the idle one.
    EXPECT_EQ(calls, QStringList({QStringLiteral("finished"), QStringLiteral("idle")}));
    EXPECT_TRUE(idleWhenFinished);
    // The three countdown steps come between preparing and recording, and stopping leads straight
    // to idle.
    EXPECT_EQ(states, QStringList({QStringLiteral("preparing"), QStringLiteral("countdown(3)"),
                                   QStringLiteral("countdown(2)"), QStringLiteral("countdown(1)"),
                                   QStringLiteral("recording"), QStringLiteral("stopping"), QStringLiteral("idle")}));

    const QJsonObject project = RealClockTake::readProject(folder);
    EXPECT_EQ(project.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    EXPECT_GE(project.value(QStringLiteral("duration")).toDouble(), clockAtStop);
    const QJsonObject media = project.value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    EXPECT_EQ(media.value(QStringLiteral("camera")).toString(), QStringLiteral("camera.mov"));
    EXPECT_EQ(media.value(QStringLiteral("microphone")).toString(), QStringLiteral("microphone.mov"));
    EXPECT_EQ(media.value(QStringLiteral("systemAudio")).toString(), QStringLiteral("systemAudio.mov"));
    EXPECT_EQ(media.value(QStringLiteral("events")).toString(), QStringLiteral("events.json"));
    EXPECT_EQ(media.value(QStringLiteral("thumbnail")).toString(), QStringLiteral("thumbnail.jpg"));
    QImageReader thumbnail(QDir(folder).filePath(QStringLiteral("thumbnail.jpg")));
    EXPECT_EQ(thumbnail.size(), QSize(640, 360));

    // An empty string from probeFailure means that track passed; the track name is printed with
    // any failure.
    for (const char* track : {"screen.mov", "camera.mov", "microphone.mov", "systemAudio.mov"})
        EXPECT_EQ(RealClockTake::probeFailure(QDir(folder).filePath(QString::fromLatin1(track))), QString()) << track;
}
