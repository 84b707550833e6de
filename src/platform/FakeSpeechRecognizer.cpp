/*
 * Plays back a Script for the callers of a speech recognizer. Each call is appended to a call log.
 * The log and the count of live recognitions sit in a Shared block held by shared pointer, so
 * recognitions outlive nothing of the recognizer but that block. open copies the script into a
 * Recognition. The Recognition delivers the scripted results when it is analysed, throws the
 * scripted errors at the matching step, and ends its results on finish or cancel. A slow script
 * blocks analysis until another thread cancels.
 */
#include "platform/FakeSpeechRecognizer.h"

#include "platform/LocaleIdentifier.h"

#include <QFileInfo>

#include <condition_variable>

namespace rendivo {

class FakeSpeechRecognizer::Recognition final : public SpeechRecognition {
public:
    // The constructor and destructor keep the live count under the shared mutex, so a test can
    // check that every recognition was released.
    Recognition(Script script, std::shared_ptr<Shared> shared) : m_script(std::move(script)), m_shared(std::move(shared)) {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->liveRecognitions;
    }
    ~Recognition() override {
        std::lock_guard lock(m_shared->mutex);
        --m_shared->liveRecognitions;
    }

    std::optional<double> analyzeSequence() override {
        // The call is logged first, so it appears in the log even when it then throws.
        m_shared->record(QStringLiteral("analyzeSequence"));
        // All scripted results are delivered before any error or wait, so a failing or slow
        // analysis has still produced them.
        for (const SpeechResult& result : m_script.results)
            deliverResult(result);
        if (m_script.analyzeError)
            throw *m_script.analyzeError;
        if (m_script.slow) {
            std::unique_lock lock(m_mutex);
            // Only cancelAndFinishNow wakes this wait; finalizeAndFinish does not.
            m_cancelled.wait(lock, [this] { return m_isCancelled; });
        }
        {
            std::lock_guard lock(m_mutex);
            // A cancel that arrived earlier also makes a script that is not slow return no time.
            if (m_isCancelled)
                return std::nullopt;
        }
        return m_script.lastSampleTime;
    }

    void finalizeAndFinish(double through) override {
        // The bound is formatted by QString::arg, so 2.5 is logged as "finalizeAndFinish 2.5".
        m_shared->record(QStringLiteral("finalizeAndFinish %1").arg(through));
        if (m_script.finishError)
            throw *m_script.finishError;
        // The error is thrown before end, so a failed finish leaves the results open.
        end();
    }

    void cancelAndFinishNow() override {
        m_shared->record(QStringLiteral("cancelAndFinishNow"));
        {
            std::lock_guard lock(m_mutex);
            m_isCancelled = true;
        }
        m_cancelled.notify_all();
        // Cancelling also ends the results, with the scripted results error if there is one.
        end();
    }

private:
    void end() {
        if (m_script.resultsError)
            failResults(std::make_exception_ptr(*m_script.resultsError));
        else
            endResults();
    }

    Script m_script;
    std::shared_ptr<Shared> m_shared;
    std::mutex m_mutex;
    std::condition_variable m_cancelled;
    bool m_isCancelled = false;
};

void FakeSpeechRecognizer::Shared::record(const QString& call) {
    std::lock_guard lock(mutex);
    calls << call;
}

// The default script is available, supports and has installed en-US only, delivers no results and
// reports 1.0 as its last sample time.
FakeSpeechRecognizer::FakeSpeechRecognizer() : FakeSpeechRecognizer(Script{}) {}

FakeSpeechRecognizer::FakeSpeechRecognizer(Script script) : m_script(std::move(script)) {}

QStringList FakeSpeechRecognizer::calls() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->calls;
}

int FakeSpeechRecognizer::liveRecognitions() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->liveRecognitions;
}

bool FakeSpeechRecognizer::isAvailable() const {
    m_shared->record(QStringLiteral("isAvailable"));
    return m_script.available;
}

std::optional<QString> FakeSpeechRecognizer::supportedLocale(const QString& locale) const {
    m_shared->record(QStringLiteral("supportedLocale ") + locale);
    for (const QString& supported : m_script.supportedLocales) {
        // The first supported locale equivalent by language and region wins, and its own spelling
        // is returned rather than the one asked for.
        if (hasSameLanguageAndRegion(locale, supported))
            return supported;
    }
    return std::nullopt;
}

SpeechModelStatus FakeSpeechRecognizer::modelStatus(const QString& locale) const {
    m_shared->record(QStringLiteral("modelStatus ") + locale);
    // Only an exact string match counts as installed; every other locale is reported unsupported.
    return m_script.installedLocales.contains(locale) ? SpeechModelStatus::installed : SpeechModelStatus::unsupported;
}

std::shared_ptr<SpeechRecognition> FakeSpeechRecognizer::open(const QString& audioPath, const QString& locale) const {
    // Only the file name is logged, so the log does not depend on the directory a test uses.
    m_shared->record(QStringLiteral("open %1 %2").arg(QFileInfo(audioPath).fileName(), locale));
    if (m_script.openError)
        throw *m_script.openError;
    return std::make_shared<Recognition>(m_script, m_shared);
}

}  // namespace rendivo
