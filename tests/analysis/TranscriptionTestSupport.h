#pragma once

// Runs a transcription to its end for tests: its result or its error and the
// phases it reported, without hanging the test when the service never
// finishes.

#include "analysis/TranscriptionService.h"
#include "model/RendivoError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace rendivo::test {

struct TranscriptionOutcome {
    bool done = false;
    std::optional<Transcription> result;
    std::optional<RendivoError> error;
    std::vector<TranscriptionPhase> phases;
    bool phasesOnGuiThread = true;
};

inline QCoro::Task<> collectTranscription(TranscriptionService& service, const QString& path, const QString& locale,
                                          std::shared_ptr<TranscriptionOutcome> outcome) {
    try {
        QCoro::Task<Transcription> running = service.transcribe(path, locale, [outcome](TranscriptionPhase phase) {
            outcome->phases.push_back(phase);
            outcome->phasesOnGuiThread = outcome->phasesOnGuiThread &&
                                         QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        outcome->result = co_await running;
    } catch (const RendivoError& e) {
        outcome->error = e;
    }
    outcome->done = true;
}

// Starts a transcription; `finish` then runs the event loop until it ended
// (or `timeoutMs` passed) and delivers the phases still queued.
class TranscriptionRun {
public:
    TranscriptionRun(TranscriptionService& service, const QString& path, const QString& locale)
        : m_task(collectTranscription(service, path, locale, m_outcome)) {}

    const TranscriptionOutcome& finish(int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        // Sleeps between events (the run's own, or the tick that bounds the
        // wait) instead of spinning: a benchmark shares its core with it.
        QTimer tick;
        tick.start(50);
        while (!m_outcome->done && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        return *m_outcome;
    }
    const TranscriptionOutcome& outcome() const { return *m_outcome; }

private:
    std::shared_ptr<TranscriptionOutcome> m_outcome = std::make_shared<TranscriptionOutcome>();
    QCoro::Task<> m_task;
};

}  // namespace rendivo::test
