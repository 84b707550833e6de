#pragma once

#include "platform/AudioFileReader.h"
#include "platform/SpeechRecognizer.h"

#include <memory>
#include <mutex>

namespace rendivo {

// Speech recognition with pocketsphinx and its packaged US English model,
// the only locale it supports ("en-US"). Each recognition makes its own
// decoder on the thread that analyses, reads the file through the audio
// reader at 16 kHz mono int16 and decodes it in utterances, ended where the
// decoder hears speech stop and at the latest every 30 s; each utterance is
// one result whose runs are its words, each timed by its frames.
class PocketsphinxSpeechRecognizer final : public SpeechRecognizer {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFramesPerSecond = 100;
    static constexpr double kMaxUtteranceSeconds = 30;

    // `modelDirectory`: the folder whose "en-us" folder holds the model.
    explicit PocketsphinxSpeechRecognizer(std::shared_ptr<const AudioFileReader> reader,
                                          QString modelDirectory = packagedModelDirectory());

    // The model folder of the pocketsphinx this program was built against.
    static QString packagedModelDirectory();
    // The word a decoder token stands for: none for the decoder's own tokens
    // ("<s>", "<sil>", "[NOISE]", …), a pronunciation variant's mark removed
    // ("read(2)" is "read").
    static std::optional<QString> spokenWord(const QString& token);

    bool isAvailable() const override;
    std::optional<QString> supportedLocale(const QString& locale) const override;
    SpeechModelStatus modelStatus(const QString& locale) const override;
    std::shared_ptr<SpeechRecognition> open(const QString& audioPath, const QString& locale) const override;

    struct ModelFiles {
        QString acousticModel;
        QString languageModel;
        QString dictionary;
    };

private:
    bool modelFilesExist() const;

    std::shared_ptr<const AudioFileReader> m_reader;
    ModelFiles m_files;
    mutable std::mutex m_mutex;
    mutable bool m_decoderLoaded = false;
};

}  // namespace rendivo
