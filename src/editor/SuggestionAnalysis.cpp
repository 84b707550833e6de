/*
 * Implements the steps of the suggestion analysis. dueTest and requestIfDue decide whether an
 * analysis starts and capture its inputs. detectSilencesTask turns the microphone file into padded
 * silence regions off the GUI thread. finishAnalysis runs the engine and then records what was
 * analysed, so later due tests pass only after new changes.
 */
#include "editor/SuggestionAnalysis.h"

#include "analysis/SilenceDetection.h"
#include "analysis/SuggestionEngine.h"

#include <utility>

namespace rendivo::SuggestionAnalysis {

AnalysisDue dueTest(const RecordingProject& project) {
    AnalysisDue due;
    // Due only when pause detection is on and pausesAnalyzedAt is unset.
    due.pauses = !project.analysis.pausesAnalyzedAt && project.edit.pauseDetection.enabled;
    // Without captions, the transcript is never due. Otherwise it is due while the recorded
    // version differs from the captions' generatedAt.
    due.transcript = project.captions && project.analysis.transcriptVersion != project.captions->generatedAt;
    return due;
}

std::optional<AnalysisRequest> requestIfDue(const RecordingProject& project, const ProjectPackage& package,
                                            bool silencesKnown) {
    const AnalysisDue due = dueTest(project);
    // Known silences are the only thing that lets a request with nothing due be skipped.
    if (!due.pauses && !due.transcript && silencesKnown)
        return std::nullopt;
    const PauseDetectionSettings& settings = project.edit.pauseDetection;
    AnalysisRequest request;
    // Copied by value, so edits to the project during detection do not change the running
    // detection.
    request.microphone = project.media.microphone;
    request.package = package;
    request.minimumSilenceDuration = settings.minimumSilenceDuration;
    request.speechPadding = settings.speechPadding;
    request.sensitivity = settings.sensitivity;
    request.duration = project.duration;
    request.due = due;
    return request;
}

QSet<QString> providerSet(const AnalysisDue& due, const RecordingProject& project) {
    // These four providers always run.
    QSet<QString> providers{QStringLiteral("retakes"), QStringLiteral("activity"), QStringLiteral("transcript"),
                            QStringLiteral("chapters")};
    if (due.pauses || project.analysis.pausesAnalyzedAt)
        providers.insert(QStringLiteral("pauses"));
    return providers;
}

std::vector<SilenceRegion> detectSilencesTask(const AudioFileReader& reader, const QString& path,
                                              double minimumSilenceDuration, double speechPadding, double sensitivity,
                                              double duration) {
    SilenceDetection::Levels levels;
    try {
        // A file that cannot be read gives no silences, and the analysis goes on with none.
        levels = audioLevels(reader, path);
    } catch (const std::exception&) {
        return {};
    }
    // Without a positive duration, the total is the number of windows times the window length;
    // 2000 levels of 0.05 s give 100 s.
    const double total = duration > 0 ? duration : levels.window * static_cast<double>(levels.levels.size());
    const auto regions = detectSilences(levels.levels, levels.window, minimumSilenceDuration, sensitivity);
    return padSilences(regions, minimumSilenceDuration, speechPadding, total);
}

void runSuggestionEngine(ProjectHolder& holder, const RecordingEvents& events,
                         const std::vector<SilenceRegion>& silences, const QSet<QString>& providers) {
    // The engine reads the project as it is when the analysis finishes. Its result is stored in
    // one assignment.
    const SuggestionContext context{holder.project(), events, silences};
    RecordingProject project = holder.project();
    project.suggestions = SuggestionEngine::suggestions(project.suggestions, context, providers);
    holder.assignProject(std::move(project));
}

void finishAnalysis(ProjectHolder& holder, const RecordingEvents& events, const std::vector<SilenceRegion>& silences,
                    const AnalysisDue& due, const QDateTime& now) {
    // The provider set is computed before pausesAnalyzedAt is written below, so due pauses are
    // included through due.pauses.
    runSuggestionEngine(holder, events, silences, providerSet(due, holder.project()));
    if (due.pauses) {
        RecordingProject project = holder.project();
        project.analysis.pausesAnalyzedAt = now;
        holder.assignProject(std::move(project));
    }
    if (due.transcript) {
        RecordingProject project = holder.project();
        project.analysis.transcriptAnalyzedAt = now;
        // Records the captions' generatedAt so that dueTest finds the transcript not due until the
        // captions change; without captions the version is cleared.
        project.analysis.transcriptVersion =
            project.captions ? std::optional<QDateTime>(project.captions->generatedAt) : std::nullopt;
        holder.assignProject(std::move(project));
    }
}

}  // namespace rendivo::SuggestionAnalysis
