#pragma once

#include "model/Error.h"
#include "platform/SpeechRecognizer.h"

#include <QStringList>

#include <mutex>

namespace rendivo {

// A scripted recognizer for tests of its callers: availability, the supported
// locales (equivalence by language and region) and installed models as given;
// each recognition delivers the scripted results while it analyses and can
// fail at any step. A slow script keeps `analyzeSequence` waiting after its
// results until the recognition is cancelled. Every call is recorded, in
// order, as a line ("open a.mov en-US", "finalizeAndFinish 2.5").
// Thread-safe.
class FakeSpeechRecognizer final : public SpeechRecognizer {
public:
    struct Script {
        bool available = true;
        QStringList supportedLocales{QStringLiteral("en-US")};
        QStringList installedLocales{QStringLiteral("en-US")};
        std::vector<SpeechResult> results;
        // What `analyzeSequence` returns once its results are delivered.
        std::optional<double> lastSampleTime = 1.0;
        bool slow = false;
        std::optional<Error> openError;
        // Thrown by `analyzeSequence` after its results; the results stay open.
        std::optional<Error> analyzeError;
        // Thrown by `finalizeAndFinish`; the results stay open.
        std::optional<Error> finishError;
        // Ends the results with this failure where they would end.
        std::optional<Error> resultsError;
    };

    FakeSpeechRecognizer();
    explicit FakeSpeechRecognizer(Script script);

    QStringList calls() const;
    // Recognitions opened and not yet destroyed.
    int liveRecognitions() const;

    bool isAvailable() const override;
    std::optional<QString> supportedLocale(const QString& locale) const override;
    SpeechModelStatus modelStatus(const QString& locale) const override;
    std::shared_ptr<SpeechRecognition> open(const QString& audioPath, const QString& locale) const override;

private:
    class Recognition;
    struct Shared {
        mutable std::mutex mutex;
        QStringList calls;
        int liveRecognitions = 0;
        void record(const QString& call);
    };

    Script m_script;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

}  // namespace rendivo
