#pragma once

#include "model/TimeRange.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rendivo {

// A run of a recognised result's text, with the span of the audio file
// (seconds) it was heard in when the engine knows it. Punctuation and spacing
// may come as runs without a span.
struct SpeechTextRun {
    QString text;
    std::optional<TimeRange> timeRange;

    bool operator==(const SpeechTextRun&) const = default;
};

// One finished result: its text as runs, in reading order.
using SpeechResult = std::vector<SpeechTextRun>;

// Whether the speech model of a locale is on this computer. Nothing is ever
// downloaded, so a model is either present or unsupported.
enum class SpeechModelStatus { unsupported, installed };

// One recognition over one opened audio file. The analysis side
// (`analyzeSequence`, then `finalizeAndFinish` or `cancelAndFinishNow`) is
// driven by one caller, one call at a time; the results are read by another
// thread through `nextResult` while the analysis runs. `cancelAndFinishNow`
// and `stopReadingResults` may be called from any thread at any time.
class SpeechRecognition {
public:
    virtual ~SpeechRecognition() = default;

    // Feeds the whole file, delivering results as they are finished. Returns
    // the time (seconds of the file) of the last sample analysed, or none when
    // no audio was analysed or the run was cancelled. Throws when decoding or
    // recognition fails.
    virtual std::optional<double> analyzeSequence() = 0;
    // Delivers every result up to `through` and ends the results. Throws when
    // recognition fails.
    virtual void finalizeAndFinish(double through) = 0;
    // Ends the analysis and the results at once. A running `analyzeSequence`
    // notices it between blocks of audio and returns none.
    virtual void cancelAndFinishNow() = 0;

    // The next result, waiting for it; none once the results have ended or
    // the reader stopped reading. Throws the failure that ended the results.
    std::optional<SpeechResult> nextResult();
    // The reader gives up: a waiting and every later `nextResult` returns none
    // and further results are dropped.
    void stopReadingResults();

protected:
    void deliverResult(SpeechResult result);
    void endResults();
    void failResults(std::exception_ptr failure);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SpeechResult> m_results;
    bool m_ended = false;
    bool m_readerStopped = false;
    std::exception_ptr m_failure;
};

// An on-device speech recognition engine. Every call may block (loading a
// model, opening a file) and is meant for a worker thread; implementations
// are thread-safe.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    // False when this computer cannot recognise speech at all.
    virtual bool isAvailable() const = 0;
    // A locale the engine supports that is equivalent to `locale` (a BCP 47 or
    // POSIX name), or none.
    virtual std::optional<QString> supportedLocale(const QString& locale) const = 0;
    virtual SpeechModelStatus modelStatus(const QString& locale) const = 0;
    // Opens `audioPath` for one recognition in the supported `locale`. Throws
    // the reader's error when the file cannot be opened.
    virtual std::shared_ptr<SpeechRecognition> open(const QString& audioPath, const QString& locale) const = 0;
};

}  // namespace rendivo
