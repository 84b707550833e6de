// How long building the composition of a long take takes, first (every
// track file probed) and again (answered by the probe cache, as a rebuild
// after a cut is), next to ffprobe reading the start and duration of the same
// files in the same run.
//
// The take is written once by the tests' fixture library into --take=DIR
// (kept for later runs): 1920 × 1080 at 30 fps HEVC screen in two segments,
// a camera, a microphone and system audio, --minutes long (default 60).
//
// Run pinned to two cores, in a release build:
//   taskset -c 0,1 build-rel/bench/CompositionBuildBench --take=/tmp/rendivo-take-60
// Goals: the first build within 1.5 × ffprobe's wall time, the second under
// 1 % of the first.

#include "BenchTools.h"
#include "platform/CachedTrackProbe.h"
#include "platform/FfmpegTrackProbe.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "projectfixture/ProjectFixture.h"
#include "render/CompositionBuilder.h"
#include "storage/ProjectPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>

using namespace rendivo;

namespace {

using bench::Clock;
using bench::argument;
using bench::millisecondsSince;

// ffprobe over every track file, as the build reads them; wall milliseconds.
double timeFfprobe(const QStringList& files) {
    const auto start = Clock::now();
    for (const QString& file : files) {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {"-v", "error", "-show_entries", "stream=start_time,duration", file});
        ffprobe.waitForFinished(-1);
        if (ffprobe.exitCode() != 0)
            std::fprintf(stderr, "ffprobe failed on %s\n", qPrintable(file));
    }
    return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString folder = argument(arguments, "--take", QDir::temp().filePath("rendivo-take-60"));
    const double minutes = argument(arguments, "--minutes", "60").toDouble();
    const ProjectPackage package(folder);

    if (!QFileInfo::exists(package.projectFilePath())) {
        std::printf("writing a %.0f-minute take into %s …\n", minutes, qPrintable(folder));
        std::fflush(stdout);
        test::TakeLayout layout;
        layout.size = QSize(1920, 1080);
        layout.frameRate = 30;
        layout.duration = minutes * 60;
        layout.segments = {test::segmentAt("screen.mov", 0), test::segmentAt("screen-02.mov", layout.duration / 2)};
        layout.segments[0].end = layout.duration / 2;
        layout.camera = true;
        layout.cameraSize = QSize(640, 360);
        layout.microphone = test::ToneLayout{};
        layout.systemAudio = test::ToneLayout{220, -20, {}, 2};
        const auto start = Clock::now();
        test::writeProject(folder, layout);
        std::printf("written in %.1f s\n", millisecondsSince(start) / 1000);
    }
    const RecordingProject project = package.loadProject();
    QStringList files;
    for (const auto& name : {project.media.screen, std::optional<QString>("screen-02.mov"), project.media.camera,
                             project.media.microphone, project.media.systemAudio})
        if (name && package.mediaExists(name))
            files << package.mediaURL(*name);

    const double ffprobeBefore = timeFfprobe(files);
    const FfmpegTrackTimingReader fallback;
    const FfmpegTrackProbe ffmpegProbe(fallback);
    const CachedTrackProbe cache(ffmpegProbe);
    auto start = Clock::now();
    const BuiltComposition first = CompositionBuilder::buildBlocking(project, folder, cache);
    const double firstMs = millisecondsSince(start);
    start = Clock::now();
    const BuiltComposition second = CompositionBuilder::buildBlocking(project, folder, cache);
    const double secondMs = millisecondsSince(start);
    const double ffprobeAfter = timeFfprobe(files);
    const double ffprobeMs = std::min(ffprobeBefore, ffprobeAfter);

    std::printf("take: %.1f s in %lld files\n", first.duration, static_cast<long long>(files.size()));
    std::printf("ffprobe (%lld runs): %.1f ms (before %.1f, after %.1f)\n", static_cast<long long>(files.size()),
                ffprobeMs, ffprobeBefore, ffprobeAfter);
    std::printf("first build:  %.1f ms = %.2f x ffprobe (goal <= 1.5)\n", firstMs, firstMs / ffprobeMs);
    std::printf("second build: %.3f ms = %.3f %% of the first (goal < 1 %%)\n", secondMs, 100 * secondMs / firstMs);
    return second.duration == first.duration ? 0 : 1;
}
