// A process that records a take on the synthetic devices with real clocks and
// the FFmpeg writer, then dies by SIGKILL at a given moment of the take, as a
// crash would end it: no stop, no trailer, no final save. Arguments: the
// folder of the library (it outlives this process) and the take time of the
// kill in seconds. Prints "folder <project folder>" once the take records and
// "killed <take time>" just before it dies. Past the kill time it waits, for
// at most 20 s of take time, until every track file holds a whole fragment: an
// encoder on a loaded machine lags behind the clock, and what is tested is
// what recovery makes of the files a crash leaves.

#include "RealClockTake.h"
#include "support/MovieFragments.h"

#include <QDir>

#include <QGuiApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace rendivo;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication application(argc, argv);
    if (argc < 3)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool valid = false;
    const double killAt = QString::fromLocal8Bit(argv[2]).toDouble(&valid);
    if (!valid)
        return 2;

    test::RealClockTake take(QSizeF(640, 360), false, root);
    QCoro::Task<> starting = take.coordinator.startRecording(test::RealClockTake::configuration());
    if (!take.pumpUntil([&] { return take.coordinator.state().is(RecordingState::Case::recording); }))
        return 3;
    std::printf("folder %s\n", qPrintable(take.coordinator.package()->directory()));
    std::fflush(stdout);
    if (!take.pumpUntil([&] { return take.clockNow() >= killAt; }))
        return 4;
    const QDir folder(take.coordinator.package()->directory());
    const auto everyTrackHasAFragment = [&] {
        for (const char* name : {"screen.mov", "camera.mov", "microphone.mov", "systemAudio.mov"})
            if (!test::holdsWholeFragment(folder.filePath(QLatin1String(name))))
                return false;
        return true;
    };
    take.pumpUntil([&] { return take.clockNow() >= killAt + 20 || everyTrackHasAFragment(); });
    std::printf("killed %.6f\n", take.clockNow());
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 5;
}
