// Caption generation: the take's audio transcribed on this computer, the
// result stored as the project's caption track, and the transcript
// suggestions that follow it.

#include "editor/EditorModel.h"

#include "analysis/SpeechRecognizerTranscriptionService.h"
#include "model/LogCategories.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/LocaleIdentifier.h"
#include "platform/PocketsphinxSpeechRecognizer.h"

#include <QPointer>

#include <utility>

namespace rendivo {

namespace {

QString noAudioText() { return QStringLiteral("This recording has no audio to transcribe."); }
QString noSpeechText() { return QStringLiteral("No speech was detected in the recording."); }

// The file a transcription reads: the microphone, else the system audio,
// else the screen recording. The choice is made on the names alone, so a
// listed file that is missing is not replaced by the next one.
std::optional<QString> transcriptionAudioName(const MediaFiles& media) {
    if (media.microphone)
        return media.microphone;
    if (media.systemAudio)
        return media.systemAudio;
    return media.screen;
}

QString failureText(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return known->errorDescription();
    return QString::fromUtf8(error.what());
}

}  // namespace

std::shared_ptr<TranscriptionService> EditorModel::transcriptionService() {
    if (!m_transcriptionService)
        m_transcriptionService = std::make_shared<SpeechRecognizerTranscriptionService>(
            std::make_shared<PocketsphinxSpeechRecognizer>(std::make_shared<FfmpegAudioFileReader>()));
    return m_transcriptionService;
}

void EditorModel::cancelTranscription() {
    if (const std::shared_ptr<TranscriptionService> running = std::exchange(m_runningTranscription, nullptr))
        running->cancel();
}

QCoro::Task<> EditorModel::transcribe() {
    const CaptionState::Case state = m_captionState.stateCase();
    if (m_isClosed || state == CaptionState::Case::preparingModel || state == CaptionState::Case::transcribing)
        co_return;
    const std::optional<QString> name = transcriptionAudioName(m_project.media);
    if (!m_package.mediaExists(name)) {
        setCaptionState(CaptionState::failed(noAudioText()));
        co_return;
    }

    // The run keeps its service: the model may be destroyed while it runs.
    const std::shared_ptr<TranscriptionService> service = transcriptionService();
    m_runningTranscription = service;
    setCaptionState(CaptionState::preparingModel());
    const QString locale = preferredLanguageIdentifier();
    const QString audioPath = m_package.mediaURL(*name);

    const QPointer<EditorModel> self(this);
    std::optional<Transcription> result;
    QString failure;
    try {
        // The service may finish before its queued phases arrive; those of a
        // run that ended must not overwrite its outcome.
        const int run = ++m_transcriptionRuns;
        QCoro::Task<Transcription> running =
            service->transcribe(audioPath, locale, [self, run](TranscriptionPhase phase) {
                if (self && !self->m_isClosed && self->m_runningTranscription && self->m_transcriptionRuns == run)
                    self->applyTranscriptionPhase(phase);
            });
        result = co_await running;
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    // A closed or deleted model cancelled the run; its outcome is dropped.
    if (!self || m_isClosed)
        co_return;
    m_runningTranscription.reset();

    if (!result) {
        qCCritical(log::captions(), "Transcription failed: %s", qUtf8Printable(failure));
        setCaptionState(CaptionState::failed(failure));
        co_return;
    }

    // Replaces the captions as they are now, manual edits included.
    const bool foundSpeech = !result->segments.empty();
    modifyProject([&](RecordingProject& project) {
        project.captions = CaptionTrack{result->localeIdentifier, QDateTime::currentDateTimeUtc(),
                                        service->engineName(), std::move(result->segments),
                                        std::move(result->words)};
    });
    modifyProject([foundSpeech](RecordingProject& project) { project.edit.captions.enabled = foundSpeech; });
    setCaptionState(CaptionState::idle());
    analyzeTranscript();
    if (!foundSpeech)
        setCaptionState(CaptionState::failed(noSpeechText()));
}

void EditorModel::applyTranscriptionPhase(TranscriptionPhase phase) {
    switch (phase) {
    case TranscriptionPhase::preparingModel:
        setCaptionState(CaptionState::preparingModel());
        return;
    case TranscriptionPhase::transcribing:
        setCaptionState(CaptionState::transcribing());
        return;
    }
}

void EditorModel::analyzeTranscript() {
    runSuggestionEngine({QStringLiteral("transcript"), QStringLiteral("chapters")});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    modifyProject([&now](RecordingProject& project) { project.analysis.transcriptAnalyzedAt = now; });
    modifyProject([](RecordingProject& project) {
        project.analysis.transcriptVersion =
            project.captions ? std::optional<QDateTime>(project.captions->generatedAt) : std::nullopt;
    });
}

}  // namespace rendivo
