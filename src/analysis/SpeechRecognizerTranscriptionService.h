#pragma once

#include "analysis/TranscriptionService.h"
#include "platform/SpeechRecognizer.h"

#include <memory>

namespace rendivo {

// The transcription service over an on-device speech recognizer.
//
// Lives on the GUI thread; one service is made per transcription and may be
// destroyed while it runs (which cancels the run): a running transcription
// keeps what it needs in its own state and never touches the service after
// it started. The recognizer's blocking calls run on pool threads; the
// results of a recognition are collected on a thread of their own while
// the audio is analysed, so the two never wait for one pool slot.
class SpeechRecognizerTranscriptionService final : public TranscriptionService {
public:
    static constexpr int kMaxLineLength = 42;
    static constexpr double kMaxSegmentDuration = 4.0;
    static constexpr double kMaxPause = 0.8;
    static constexpr double kMinDisplayDuration = 0.8;

    explicit SpeechRecognizerTranscriptionService(std::shared_ptr<const SpeechRecognizer> recognizer);
    ~SpeechRecognizerTranscriptionService() override;

    static QString fallbackLocale() { return QStringLiteral("en-US"); }

    QString engineName() const override { return QStringLiteral("pocketsphinx"); }
    QCoro::Task<Transcription> transcribe(const QString& audioPath, const QString& locale,
                                          const PhaseCallback& onPhase) override;
    void cancel() override;

    // The state of one transcription (defined with the service's code).
    struct Run;

private:
    std::shared_ptr<const SpeechRecognizer> m_recognizer;
    std::shared_ptr<Run> m_run;
};

}  // namespace rendivo
