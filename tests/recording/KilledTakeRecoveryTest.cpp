// A real take on the synthetic devices killed in its first seconds, then
// recovered by a library scan: what the track files kept on disk must give
// back every track that received samples. The whiteboard, still after one
// stroke, gets a frame only every half second: its track must reach the
// disk all the same.

#include "model/RecordingProject.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/MovieProbe.h"
#include "storage/ProjectRecovery.h"
#include "storage/ProjectStore.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include <string_view>

using namespace rendivo;

namespace {

struct KillCase {
    std::string_view name;
    double killAt;  // take time of the kill, seconds
    // From 1 s on every track has a fragment on disk: each one recovers and the
    // take is openable.
    bool everyTrackKept;
    // The whiteboard's track then ends at most this long before the kill.
    static constexpr double kLongestWhiteboardLoss = 2.0;
};

class KilledTakeRecovery : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledTakeRecovery, EveryTrackThatReceivedSamplesComesBack) {
    const KillCase& c = GetParam();
    test::TempDir library;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/KilledTakeProgram"),
                  {library.path(), QString::number(c.killAt)});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(120000));
    const QStringList lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit) << lines.join(QLatin1Char('\n')).toStdString();
    QString folder;
    double killedAt = -1;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("folder ")))
            folder = line.mid(7);
        else if (line.startsWith(QLatin1String("killed ")))
            killedAt = line.mid(7).toDouble();
    }
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_GE(killedAt, c.killAt);

    // What the crash left in each file's whole fragments, read before the
    // repair: how far the writers got depends on the machine's load, what
    // the repair keeps of it does not.
    FfmpegTrackTimingReader timing;
    const QDir files(folder);
    const std::pair<const char*, TrackTimingReader::MediaType> written[] = {
        {"screen.mov", TrackTimingReader::MediaType::video},
        {"camera.mov", TrackTimingReader::MediaType::video},
        {"microphone.mov", TrackTimingReader::MediaType::audio},
        {"systemAudio.mov", TrackTimingReader::MediaType::audio},
        {"whiteboard.mov", TrackTimingReader::MediaType::video},
    };
    std::map<QString, double> writtenEnd;
    for (const auto& [name, type] : written)
        if (const auto end = timing.trackEndTime(files.filePath(QLatin1String(name)), type))
            writtenEnd[QLatin1String(name)] = *end;

    const ProjectStore::ScanResult scan = ProjectStore::scanProjects(
        QFileInfo(folder).path(), std::optional<QUuid>{}, timing, defaultProjectFileWriter());
    ASSERT_EQ(scan.recoveries.size(), 1u);
    ASSERT_EQ(scan.entries.size(), 1u);
    const RecoveryReport& report = scan.recoveries.front();
    const RecordingProject saved = ProjectPackage(folder).loadProject();
    EXPECT_EQ(saved.status, report.status) << "the repair is saved";
    EXPECT_LE(report.duration, killedAt + 0.05) << "nothing is recovered that was not recorded";

    const auto screenEnd = timing.trackEndTime(QDir(folder).filePath(QStringLiteral("screen.mov")),
                                               TrackTimingReader::MediaType::video);
    ASSERT_TRUE(screenEnd) << "the screen's first fragment is cut half a second in";
    if (!c.everyTrackKept)
        return;

    EXPECT_EQ(report.status, RecordingProject::Status::recovered);
    EXPECT_TRUE(saved.isOpenable());
    // Every track that received samples stays.
    for (const char* label : {"screen", "camera", "microphone", "system audio", "whiteboard"})
        EXPECT_FALSE(report.droppedTracks.contains(QLatin1String(label)))
            << report.droppedTracks.join(QStringLiteral(", ")).toStdString();
    const struct {
        std::optional<QString> MediaFiles::*field;
        TrackTimingReader::MediaType type;
    } tracks[] = {
        {&MediaFiles::screen, TrackTimingReader::MediaType::video},
        {&MediaFiles::camera, TrackTimingReader::MediaType::video},
        {&MediaFiles::microphone, TrackTimingReader::MediaType::audio},
        {&MediaFiles::systemAudio, TrackTimingReader::MediaType::audio},
        {&MediaFiles::whiteboard, TrackTimingReader::MediaType::video},
    };
    for (const auto& track : tracks) {
        const std::optional<QString>& name = saved.media.*track.field;
        ASSERT_TRUE(name.has_value());
        const auto end = timing.trackEndTime(QDir(folder).filePath(*name), track.type);
        ASSERT_TRUE(end) << name->toStdString();
        // Every whole fragment the crash left is kept: the repair cuts only
        // what was being written when the process died.
        ASSERT_TRUE(writtenEnd.contains(*name)) << name->toStdString() << " held no whole fragment before the repair";
        EXPECT_GE(*end, writtenEnd[*name] - 1e-3) << name->toStdString() << " lost what was written";
        EXPECT_LE(*end, killedAt + 0.05) << name->toStdString();
    }

    // The still board's track: on disk up to shortly before the kill, and
    // playable after the repair.
    const QString whiteboard = QDir(folder).filePath(QStringLiteral("whiteboard.mov"));
    const auto whiteboardEnd = timing.trackEndTime(whiteboard, TrackTimingReader::MediaType::video);
    ASSERT_TRUE(whiteboardEnd);
    EXPECT_GE(*whiteboardEnd, killedAt - KillCase::kLongestWhiteboardLoss);
    const test::ProbedMovie movie = test::probeMovie(whiteboard);
    ASSERT_TRUE(movie.openError.isEmpty()) << movie.openError.toStdString();
    EXPECT_TRUE(movie.readToEnd);
    EXPECT_EQ(movie.decodeErrors, 0);
    ASSERT_FALSE(movie.packets.empty());
    EXPECT_EQ(movie.decodedFrames, static_cast<int>(movie.packets.size()));
    for (std::size_t i = 1; i < movie.packets.size(); ++i)
        EXPECT_GT(movie.packets[i].dtsSeconds, movie.packets[i - 1].dtsSeconds) << "packet " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledTakeRecovery,
                         ::testing::Values(KillCase{"before1s", 0.8, false}, KillCase{"at1200ms", 1.2, true},
                                           KillCase{"at1900ms", 1.9, true}, KillCase{"boardStillAt3400ms", 3.4, true},
                                           KillCase{"boardStillAt5s", 5.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
