#pragma once

#include "model/CaptionSegment.h"
#include "model/TimedWord.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace rendivo {

// What a transcription is doing, reported to its caller.
enum class TranscriptionPhase {
    preparingModel,  // choosing the language and checking its model
    transcribing,    // reading the audio and recognising speech
};

// What a transcription gives back. `localeIdentifier` is the locale the audio
// was transcribed in, which the caption track records: a fallback when the
// requested one has no model.
struct Transcription {
    QString localeIdentifier;
    std::vector<CaptionSegment> segments;
    std::vector<TimedWord> words;
};

// On-device transcription of one audio file into timed words and caption
// segments.
class TranscriptionService {
public:
    using PhaseCallback = std::function<void(TranscriptionPhase)>;

    virtual ~TranscriptionService() = default;

    // The name stored as the caption track's engine.
    virtual QString engineName() const = 0;

    // Transcribes `audioPath` in `locale` or, failing that, a fallback
    // locale. Runs on the GUI thread and does its work on others; reports each
    // phase once, in order, on the GUI thread without waiting for the
    // callback. Throws a RendivoError (`transcriptionUnavailable` or
    // `transcriptionFailed`).
    virtual QCoro::Task<Transcription> transcribe(const QString& audioPath, const QString& locale,
                                                  const PhaseCallback& onPhase) = 0;

    // Cancels a running transcription, which then throws
    // `transcriptionFailed`. GUI thread; without a running one it does nothing.
    virtual void cancel() = 0;
};

}  // namespace rendivo
