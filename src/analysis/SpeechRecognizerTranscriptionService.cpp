#include "analysis/SpeechRecognizerTranscriptionService.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "model/TextTrimming.h"
#include "platform/PoolTask.h"
#include "platform/WorkPools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

namespace rendivo {

// The state of one transcription, shared by its coroutine, its pool jobs,
// its collector thread and the service (to cancel it).
struct SpeechRecognizerTranscriptionService::Run {
    std::mutex mutex;
    bool cancelled = false;
    std::shared_ptr<SpeechRecognition> recognition;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    void cancel() {
        std::shared_ptr<SpeechRecognition> running;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            running = recognition;
        }
        if (running)
            running->cancelAndFinishNow();
    }
    // Hands the opened recognition to the run; false (and the recognition
    // cancelled) when the run was cancelled meanwhile.
    bool adopt(const std::shared_ptr<SpeechRecognition>& opened) {
        {
            std::lock_guard lock(mutex);
            if (!cancelled) {
                recognition = opened;
                return true;
            }
        }
        opened->cancelAndFinishNow();
        return false;
    }
    void release() {
        std::lock_guard lock(mutex);
        recognition.reset();
    }
};

namespace {

// Ends an opened recognition on every way out of a transcription, also when
// the awaiting coroutine is destroyed: an unfinished analysis is cancelled and
// the collector stops reading, so no thread is left waiting.
class RecognitionGuard {
public:
    using Run = SpeechRecognizerTranscriptionService::Run;
    RecognitionGuard(std::shared_ptr<Run> run, std::shared_ptr<SpeechRecognition> recognition)
        : m_run(std::move(run)), m_recognition(std::move(recognition)) {}
    ~RecognitionGuard() {
        if (!m_finished)
            m_recognition->cancelAndFinishNow();
        m_recognition->stopReadingResults();
        m_run->release();
    }
    RecognitionGuard(const RecognitionGuard&) = delete;
    RecognitionGuard& operator=(const RecognitionGuard&) = delete;

    void markFinished() { m_finished = true; }

private:
    std::shared_ptr<Run> m_run;
    std::shared_ptr<SpeechRecognition> m_recognition;
    bool m_finished = false;
};

struct Collected {
    std::vector<TimedWord> words;
    std::exception_ptr failure;
};

std::vector<TimedWord> timedWords(const SpeechResult& result) {
    std::vector<TimedWord> words;
    for (const SpeechTextRun& run : result) {
        if (!run.timeRange) {
            // Punctuation and the like: it belongs to the word before it.
            const QString text = trimSpacesAndTabs(run.text);
            if (!words.empty() && !text.isEmpty())
                words.back().text += text;
            continue;
        }
        const QStringList pieces = run.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double start = run.timeRange->lower;
        const double span = run.timeRange->upper - start;
        const auto count = static_cast<double>(pieces.size());
        for (qsizetype j = 0; j < pieces.size(); ++j) {
            const auto index = static_cast<double>(j);
            words.push_back(TimedWord{pieces.at(j), start + index * span / count, start + (index + 1) * span / count});
        }
    }
    return words;
}

// Gathers the words of every result on a thread of the transcription pool
// (beside the one that analyses) until the results end; the future holds the
// words or the failure that ended them.
QFuture<Collected> startCollector(const std::shared_ptr<SpeechRecognition>& recognition) {
    return startJob(workPool(WorkPool::transcription), "transcription results",
                    [recognition = std::shared_ptr<SpeechRecognition>(recognition)]() mutable {
                        Collected collected;
                        try {
                            while (std::optional<SpeechResult> result = recognition->nextResult()) {
                                std::vector<TimedWord> words = timedWords(*result);
                                collected.words.insert(collected.words.end(), words.begin(), words.end());
                            }
                        } catch (...) {
                            collected.failure = std::current_exception();
                        }
                        // Let go of the recognition before the run hears of the
                        // end, so that a finished run has released it.
                        recognition.reset();
                        return collected;
                    });
}

// Calls `onPhase` on the GUI thread later; the caller goes on at once.
void reportPhase(const TranscriptionService::PhaseCallback& onPhase, TranscriptionPhase phase) {
    if (!onPhase)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [onPhase, phase] { onPhase(phase); }, Qt::QueuedConnection);
}

RendivoError cancelledError() {
    return RendivoError::transcriptionFailed(
        Error(QStringLiteral("TranscriptionService"), ECANCELED, QStringLiteral("The transcription was cancelled.")));
}

}  // namespace

SpeechRecognizerTranscriptionService::SpeechRecognizerTranscriptionService(std::shared_ptr<const SpeechRecognizer> recognizer)
    : m_recognizer(std::move(recognizer)) {}

SpeechRecognizerTranscriptionService::~SpeechRecognizerTranscriptionService() { cancel(); }

void SpeechRecognizerTranscriptionService::cancel() {
    if (m_run)
        m_run->cancel();
}

QCoro::Task<Transcription> SpeechRecognizerTranscriptionService::transcribe(const QString& audioPathArgument,
                                                                            const QString& localeArgument,
                                                                            const PhaseCallback& onPhaseArgument) {
    // Everything the run needs is copied before the first suspension: the
    // arguments may be temporaries and the service may be gone on resumption.
    const QString audioPath = audioPathArgument;
    const QString requestedLocale = localeArgument;
    const PhaseCallback onPhase = onPhaseArgument;
    const std::shared_ptr<const SpeechRecognizer> recognizer = m_recognizer;
    const auto run = std::make_shared<Run>();
    m_run = run;

    QCoro::Task<QString> choosing = runOnPool("transcription language choice", [recognizer, requestedLocale] {
        if (!recognizer->isAvailable())
            throw RendivoError::transcriptionUnavailable(
                QStringLiteral("Speech transcription is not available on this computer."));
        std::optional<QString> chosen = recognizer->supportedLocale(requestedLocale);
        if (!chosen)
            chosen = recognizer->supportedLocale(fallbackLocale());
        if (!chosen)
            throw RendivoError::transcriptionUnavailable(QStringLiteral("No supported transcription language was found."));
        return *chosen;
    });
    const QString locale = co_await choosing;

    reportPhase(onPhase, TranscriptionPhase::preparingModel);
    // Models are never downloaded here: one that is not installed is unsupported.
    QCoro::Task<SpeechModelStatus> checking =
        runOnPool("speech model check", [recognizer, locale] { return recognizer->modelStatus(locale); });
    const SpeechModelStatus status = co_await checking;
    if (status == SpeechModelStatus::unsupported)
        throw RendivoError::transcriptionUnavailable(
            QStringLiteral("The language %1 is not supported for on-device transcription.").arg(locale));

    reportPhase(onPhase, TranscriptionPhase::transcribing);
    QCoro::Task<std::shared_ptr<SpeechRecognition>> opening =
        runOnPool(workPool(WorkPool::transcription), "transcription start", [recognizer, audioPath, locale] {
            try {
                return recognizer->open(audioPath, locale);
            } catch (const std::exception& e) {
                throw RendivoError::transcriptionFailed(e);
            }
        });
    const std::shared_ptr<SpeechRecognition> recognition = co_await opening;
    RecognitionGuard guard(run, recognition);
    if (!run->adopt(recognition))
        throw cancelledError();

    QFuture<Collected> collecting = startCollector(recognition);
    // The collector ends only with the results, after the analysis: ended
    // already, it never got a thread, and nothing would read the results.
    if (collecting.isFinished()) {
        recognition->cancelAndFinishNow();
        try {
            collecting.waitForFinished();
        } catch (const std::exception& e) {
            throw RendivoError::transcriptionFailed(e);
        }
    }
    // Analysing and finishing share one job, so the engine is driven from one
    // thread. A failure of either stops the collector before it is reported.
    QCoro::Task<> analysing = runOnPool(workPool(WorkPool::transcription), "transcription analysis", [recognition] {
        try {
            if (const std::optional<double> lastSample = recognition->analyzeSequence())
                recognition->finalizeAndFinish(*lastSample);
            else
                recognition->cancelAndFinishNow();
        } catch (const std::exception& e) {
            recognition->stopReadingResults();
            throw RendivoError::transcriptionFailed(e);
        }
    });
    co_await analysing;
    guard.markFinished();

    Collected collected = co_await collecting;
    if (run->isCancelled())
        throw cancelledError();
    if (collected.failure) {
        try {
            std::rethrow_exception(collected.failure);
        } catch (const std::exception& e) {
            throw RendivoError::transcriptionFailed(e);
        }
    }

    std::vector<TimedWord> words = std::move(collected.words);
    std::stable_sort(words.begin(), words.end(), [](const TimedWord& a, const TimedWord& b) { return a.start < b.start; });
    qCInfo(log::captions(), "Transcribed %ld words from %s", static_cast<long>(words.size()),
           qUtf8Printable(QFileInfo(audioPath).fileName()));
    std::vector<CaptionSegment> segments =
        TimedWord::captionSegments(words, kMaxLineLength, kMaxSegmentDuration, kMaxPause, kMinDisplayDuration);
    co_return Transcription{locale, std::move(segments), std::move(words)};
}

}  // namespace rendivo
