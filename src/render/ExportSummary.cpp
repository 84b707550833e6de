/*
 * Turns a project's edit into the numbers an export follows: the frame rate, the render size, the
 * trimmed range clamped into the recording, and that range mapped through the cut timeline onto
 * the edited movie. It also builds a default file name. exportSummary relies on exportCutTimeline,
 * so the output range skips the edit's cuts and the retake cuts alike.
 */
#include "render/ExportSummary.h"

#include "render/RenderPlan.h"

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kFallbackFrameRate = 30;
constexpr int kFallbackWidth = 1920;
constexpr int kFallbackHeight = 1080;

// Fixed rates are returned as they are; only "source" reads the take's rate, and a rate below 1
// gives 30.
int exportFrameRate(ExportFrameRate rate, const CaptureSourceInfo& source) {
    switch (rate) {
    case ExportFrameRate::fps30:
        return 30;
    case ExportFrameRate::fps60:
        return 60;
    case ExportFrameRate::source:
        break;
    }
    return source.frameRate >= 1 ? source.frameRate : kFallbackFrameRate;
}

}  // namespace

CutTimeline exportCutTimeline(const RecordingProject& project) {
    std::vector<TimelineCut> cuts = project.edit.cuts;
    const std::vector<TimelineCut> retakes =
        RetakeMarker::retakeCuts(project.retakes, project.chapters, project.duration);
    cuts.insert(cuts.end(), retakes.begin(), retakes.end());
    return CutTimeline(std::move(cuts), project.duration);
}

ExportSummary exportSummary(const RecordingProject& project) {
    const EditDecisions& edit = project.edit;
    ExportSummary summary;
    summary.codec = edit.exportSettings.codec;
    summary.fps = exportFrameRate(edit.exportSettings.frameRate, project.source);

    CaptureSourceInfo source = project.source;
    // Only a source missing both sides is replaced; a 0 × 720 source is passed to outputSize
    // unchanged.
    if (source.pixelWidth <= 0 && source.pixelHeight <= 0) {
        source.pixelWidth = kFallbackWidth;
        source.pixelHeight = kFallbackHeight;
    }
    summary.renderSize = outputSize(edit.exportSettings.resolution, source);

    // Written so that NaN falls to 0 rather than through the comparisons.
    summary.sourceDuration = project.duration > 0 ? project.duration : 0;
    // With a 60 s recording, a trimStart of −2 gives 0 and one of 75 gives 60. An unset trimEnd is
    // the duration, and an end before the start is raised to the start, so trimEnd 10 with
    // trimStart 20 gives an empty 20…20 range.
    const double start = edit.trimStart > 0 ? edit.trimStart : 0;
    summary.trimStart = std::min(start, summary.sourceDuration);
    const double end = edit.trimEnd.value_or(project.duration);
    summary.trimEnd = std::min(end > summary.trimStart ? end : summary.trimStart, summary.sourceDuration);
    summary.burnCaptions = edit.captions.enabled && edit.captions.burnIn;

    const CutTimeline timeline = exportCutTimeline(project);
    summary.outputStart = timeline.outputTime(summary.trimStart);
    summary.outputEnd = timeline.outputTime(summary.trimEnd);
    return summary;
}

QString defaultExportFileName(const RecordingProject& project) {
    static const QString kReplaced = QStringLiteral("/:\\?%*|\"<>");
    QString name = project.name;
    for (QChar& c : name) {
        if (kReplaced.contains(c))
            c = QLatin1Char('-');
    }
    if (name.isEmpty())
        name = QStringLiteral("Tutorial");
    return name + QStringLiteral(".mp4");
}

}  // namespace rendivo
