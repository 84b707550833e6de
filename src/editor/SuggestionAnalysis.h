#pragma once

// The steps of the editor's suggestion analysis: the due test, the values an
// analysis captures when it starts, the silence detection of the microphone
// track, and the engine run whose result replaces the project's suggestions.
// Pure functions apart from the holder's assignments; SuggestionAnalyzer
// runs them as one task.

#include "analysis/SilenceRegion.h"
#include "editor/ProjectHolder.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "platform/AudioFileReader.h"
#include "storage/ProjectPackage.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

struct AnalysisDue {
    bool pauses = false;
    bool transcript = false;
    bool operator==(const AnalysisDue&) const = default;
};

// What an analysis captures when it starts: the detection runs on these
// values even when the project changes meanwhile.
struct AnalysisRequest {
    std::optional<QString> microphone;
    ProjectPackage package;
    double minimumSilenceDuration = 0;
    double speechPadding = 0;
    double sensitivity = 0;
    double duration = 0;
    AnalysisDue due;
};

namespace SuggestionAnalysis {

// Pauses are due when pause detection is on and never ran since the last
// reset; the transcript when the captions differ from the version the
// transcript suggestions were made from.
AnalysisDue dueTest(const RecordingProject& project);

// The request of an analysis to start now, or none when nothing is due and
// the silences are already known. With nothing due but no silences yet, an
// analysis still runs once, to fill them.
std::optional<AnalysisRequest> requestIfDue(const RecordingProject& project, const ProjectPackage& package,
                                            bool silencesKnown);

// Every provider but "pauses", which runs when pauses are due or were
// analysed before.
QSet<QString> providerSet(const AnalysisDue& due, const RecordingProject& project);

// Off the GUI thread: the padded silences of the microphone file, empty
// when it cannot be read.
std::vector<SilenceRegion> detectSilencesTask(const AudioFileReader& reader, const QString& path,
                                              double minimumSilenceDuration, double speechPadding, double sensitivity,
                                              double duration);

// Replaces the pending suggestions of the named providers: one assignment.
void runSuggestionEngine(ProjectHolder& holder, const RecordingEvents& events,
                         const std::vector<SilenceRegion>& silences, const QSet<QString>& providers);

// After the silences are stored: the engine run, then the dates of what was
// due, each a separate assignment.
void finishAnalysis(ProjectHolder& holder, const RecordingEvents& events, const std::vector<SilenceRegion>& silences,
                    const AnalysisDue& due, const QDateTime& now);

}  // namespace SuggestionAnalysis

}  // namespace rendivo
