/*
 * Starts and runs one suggestion analysis against an AnalysisHost. startIfNeeded asks
 * SuggestionAnalysis whether anything is due, cancels the running analysis, flags the host as
 * analysing and launches analyzeSuggestions detached. That coroutine detects silences on the
 * silence-detection pool, resumes, checks cancellation and host liveness, then stores the silences
 * and finishes the analysis. It also clears the analysing flag and logs the pending count.
 */
#include "editor/SuggestionAnalyzer.h"

#include "editor/SuggestionReview.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/PoolTask.h"
#include "platform/WorkPools.h"

#include <QDateTime>

#include <utility>

namespace rendivo {

namespace SuggestionAnalyzer {

std::optional<CancelToken> startIfNeeded(const std::shared_ptr<AnalysisHost>& host, const ProjectPackage& package,
                                         const std::optional<CancelToken>& running,
                                         const std::shared_ptr<const AudioFileReader>& reader) {
    // Silences count as known only when non-empty, so a detection that found none leaves them
    // unknown for the next call.
    const auto request = SuggestionAnalysis::requestIfDue(host->project(), package, !host->silences().empty());
    if (!request)
        return std::nullopt;
    if (running)
        running->cancel();
    host->setAnalyzing(true);
    const CancelToken token;
    // Not awaited: the coroutine runs on by itself, and the returned token is what a later start
    // cancels.
    runDetached(analyzeSuggestions(host, *request, token, reader), log::playback(), "Suggestion analysis");
    return token;
}

QCoro::Task<> analyzeSuggestions(const std::shared_ptr<AnalysisHost>& hostRef, const AnalysisRequest& requestRef,
                                 const CancelToken& tokenRef, const std::shared_ptr<const AudioFileReader>& readerRef) {
    // Copied before the first co_await, because the references may point to the caller's locals,
    // which end when startIfNeeded returns.
    const std::shared_ptr<AnalysisHost> host = hostRef;
    const AnalysisRequest request = requestRef;
    const CancelToken token = tokenRef;

    std::vector<SilenceRegion> silences;
    // Without a microphone file, detection is skipped; the engine still runs with no silences.
    if (request.microphone && request.package.mediaExists(request.microphone)) {
        // Captures by value because the lambda runs on a pool thread after this frame has
        // suspended.
        auto detection = [reader = readerRef, path = request.package.mediaURL(*request.microphone),
                          request]() -> std::vector<SilenceRegion> {
            return SuggestionAnalysis::detectSilencesTask(*reader, path, request.minimumSilenceDuration,
                                                          request.speechPadding, request.sensitivity,
                                                          request.duration);
        };
        QCoro::Task<std::vector<SilenceRegion>> detecting =
            runOnPool(workPool(WorkPool::silenceDetection), "silence detection", detection);
        silences = co_await detecting;
    }

    // Checked after resuming. A cancelled analysis, or one whose host is gone, writes nothing and
    // leaves the analysing flag alone.
    if (token.isCancelled() || !host->isAlive())
        co_return;
    host->setSilences(silences);
    // Reads the silences back from the host, just stored, so the engine sees exactly what the
    // model holds.
    SuggestionAnalysis::finishAnalysis(*host, host->events(), host->silences(), request.due,
                                       QDateTime::currentDateTimeUtc());
    host->setAnalyzing(false);
    const auto pending = SuggestionReview::pendingSuggestions(host->project()).size();
    qCInfo(log::playback, "Suggestions: %ld pending (%ld silences)", static_cast<long>(pending),
           static_cast<long>(host->silences().size()));
}

}  // namespace SuggestionAnalyzer

}  // namespace rendivo
