#pragma once

// Runs the editor's suggestion analysis as one task on the GUI thread: the
// silences of the microphone file are detected on a pool thread, then the
// suggestion engine runs over the project as it is by then. At most one
// analysis is current: each start cancels the previous one, and a cancelled
// analysis stores nothing. The detection itself is not stopped; its result
// is dropped. The task holds its host weakly (isAlive), so the model may go
// away while the detection runs.

#include "analysis/SilenceRegion.h"
#include "editor/ProjectHolder.h"
#include "editor/SuggestionAnalysis.h"
#include "model/RecordingEvents.h"
#include "platform/AudioFileReader.h"
#include "platform/CancelToken.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

// What the analysis reads and writes on the editor model.
class AnalysisHost : public ProjectHolder {
public:
    // False once the model is gone; nothing else is called then.
    virtual bool isAlive() const = 0;
    virtual const RecordingEvents& events() const = 0;
    virtual const std::vector<SilenceRegion>& silences() const = 0;
    virtual void setSilences(std::vector<SilenceRegion> silences) = 0;
    virtual void setAnalyzing(bool analyzing) = 0;
};

namespace SuggestionAnalyzer {

// The due test; when it passes, cancels `running`, marks the host analysing
// and starts a new analysis, whose token it returns (the caller keeps it as
// the current analysis). None when nothing is due.
std::optional<CancelToken> startIfNeeded(const std::shared_ptr<AnalysisHost>& host, const ProjectPackage& package,
                                         const std::optional<CancelToken>& running,
                                         const std::shared_ptr<const AudioFileReader>& reader);

// The body of one analysis. Parameters are copied before the first
// suspension.
QCoro::Task<> analyzeSuggestions(const std::shared_ptr<AnalysisHost>& host, const AnalysisRequest& request,
                                 const CancelToken& token, const std::shared_ptr<const AudioFileReader>& reader);

}  // namespace SuggestionAnalyzer

}  // namespace rendivo
