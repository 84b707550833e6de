#pragma once

// A transcription service that holds each phase until the test lets it go
// on: it reports preparing, waits, reports transcribing, waits, then gives
// back its result or throws its failure.

#include "analysis/TranscriptionService.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>

#include <memory>
#include <optional>
#include <stdexcept>

namespace rendivo::test {

class HeldTranscriptionService final : public TranscriptionService {
public:
    QString engineName() const override { return QStringLiteral("held"); }

    QCoro::Task<Transcription> transcribe(const QString&, const QString&, const PhaseCallback& onPhase) override {
        const PhaseCallback report = onPhase;
        report(TranscriptionPhase::preparingModel);
        co_await hold();
        report(TranscriptionPhase::transcribing);
        co_await hold();
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return result;
    }

    void cancel() override { release(); }

    // Lets the run go on to its next phase or its end.
    void release() {
        if (const std::unique_ptr<QPromise<void>> gate = std::move(m_gate))
            gate->finish();
    }
    bool isHeld() const { return m_gate != nullptr; }

    Transcription result;
    std::optional<QString> failure;

private:
    QCoro::Task<> hold() {
        m_gate = std::make_unique<QPromise<void>>();
        m_gate->start();
        co_await m_gate->future();
    }

    std::unique_ptr<QPromise<void>> m_gate;
};

}  // namespace rendivo::test
