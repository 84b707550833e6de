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

class SuggestionAnalyzer {
public:
    explicit SuggestionAnalyzer(std::shared_ptr<const AudioFileReader> reader);
    ~SuggestionAnalyzer();
    SuggestionAnalyzer(const SuggestionAnalyzer&) = delete;
    SuggestionAnalyzer& operator=(const SuggestionAnalyzer&) = delete;

    // The due test; when it passes, cancels the running analysis, marks the
    // host analysing and starts a new one.
    void startIfNeeded(const std::shared_ptr<AnalysisHost>& host, const ProjectPackage& package);
    // The running analysis stores nothing more.
    void cancel();

    // The body of one analysis. Parameters are copied before the first
    // suspension.
    static QCoro::Task<> analyzeSuggestions(const std::shared_ptr<AnalysisHost>& host, const AnalysisRequest& request,
                                            const CancelToken& token,
                                            const std::shared_ptr<const AudioFileReader>& reader);

private:
    std::shared_ptr<const AudioFileReader> m_reader;
    std::optional<CancelToken> m_running;
};

}  // namespace rendivo
