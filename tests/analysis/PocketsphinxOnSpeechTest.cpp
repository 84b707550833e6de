// The transcription service over the real pocketsphinx engine and the real
// audio reader, on human speech from the engine's packaged test data.

#include "analysis/SpeechRecognizerTranscriptionService.h"

#include "platform/FfmpegAudioFileReader.h"
#include "platform/PocketsphinxSpeechRecognizer.h"

#include "SpeechMovie.h"
#include "support/AudioTestFiles.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "TranscriptionTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>


using namespace rendivo;

namespace {

// Base name of a clip in the packaged test data, used both for its .wav file and to find its line
// in the "transcription" file.
const QString kClip = QStringLiteral("sense_and_sensibility_01_austen_64kb-0870");

// The LibriVox samples lie beside the packaged model directory, one level up under test/data.
QString testDataFolder() {
    return QDir(PocketsphinxSpeechRecognizer::packagedModelDirectory())
        .absoluteFilePath(QStringLiteral("../test/data/librivox"));
}

// The words of the clip's line of the shipped transcription file.
QSet<QString> transcriptionWords(const QString& clip) {
    QFile file(QDir(testDataFolder()).filePath(QStringLiteral("transcription")));
    // A missing file gives an empty set, which the speech test treats as a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A line belongs to the clip when it contains the clip name in parentheses.
        if (!line.contains(QStringLiteral("(%1)").arg(clip)))
            continue;
        QSet<QString> words;
        // Words are the text before the first '(', split on spaces; tokens starting with '<' are
        // markers and are skipped.
        for (const QString& word : line.section(QLatin1Char('('), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!word.startsWith(QLatin1Char('<')))
                words.insert(word);
        }
        return words;
    }
    return {};
}

class PocketsphinxOnSpeech : public ::testing::Test {
protected:
    // One recognizer for the suite: it loads the model once to answer that
    // it is available, which is all it keeps; every transcription still
    // loads a decoder of its own.
    static void SetUpTestSuite() {
        recognizer = std::make_shared<PocketsphinxSpeechRecognizer>(std::make_shared<FfmpegAudioFileReader>());
    }
    static void TearDownTestSuite() { recognizer.reset(); }
    // Shared by every test in the suite and set in SetUpTestSuite before any fixture is built, so
    // service below always gets a ready recognizer.
    static inline std::shared_ptr<PocketsphinxSpeechRecognizer> recognizer;

    test::TempDir dir;
    test::LogCapture log{"captions"};
    SpeechRecognizerTranscriptionService service{recognizer};

    // Emplacing replaces the previous run, so the returned reference stays valid only until the
    // next call; the loops use it within one iteration.
    const test::TranscriptionOutcome& transcribe(const QString& path) {
        run.emplace(service, path, QStringLiteral("en-US"));
        return run->finish(600000);
    }
    // Optional so that each transcribe call can replace the run before it.
    std::optional<test::TranscriptionRun> run;
};

TEST_F(PocketsphinxOnSpeech, AHumanReadClipAfterAPauseGivesItsWordsAtTheirTimes) {
    int rate = 0;
    // The file's sample rate is returned through rate.
    const std::vector<float> clip = test::readMonoSamples(QDir(testDataFolder()).filePath(kClip + QStringLiteral(".wav")), rate);
    ASSERT_EQ(rate, 16000);
    ASSERT_GT(clip.size(), 5u * 16000);
    // Two seconds of silence first: word times must count it.
    constexpr double kLead = 2.0;
    // Two seconds of silence, then the clip, then one second of silence; clipEnd marks where
    // speech can stop, for example 2 + 80000 / 16000 = 7 s for a five-second clip.
    std::vector<float> take(static_cast<std::size_t>(kLead * rate), 0.0f);
    take.insert(take.end(), clip.begin(), clip.end());
    take.resize(take.size() + static_cast<std::size_t>(rate), 0.0f);
    const double clipEnd = kLead + static_cast<double>(clip.size()) / rate;
    const QString movie = dir.filePath(QStringLiteral("microphone.mov"));
    test::writeAudioMovie(movie, take, rate);

    const auto& outcome = transcribe(movie);
    ASSERT_TRUE(outcome.done);
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    const std::vector<TimedWord>& words = outcome.result->words;
    ASSERT_GE(words.size(), 5u);
    const QSet<QString> reference = transcriptionWords(kClip);
    ASSERT_FALSE(reference.isEmpty());
    int known = 0;
    double previousStart = 0;
    for (const TimedWord& word : words) {
        // Recogniser word edges are allowed 0.3 s of slack around the spoken part.
        EXPECT_GE(word.start, kLead - 0.3) << word.text.toStdString();
        EXPECT_LE(word.end, clipEnd + 0.3) << word.text.toStdString();
        EXPECT_LT(word.start, word.end) << word.text.toStdString();
        EXPECT_GE(word.start, previousStart) << word.text.toStdString();
        // No markers or fillers in brackets or parentheses may reach the returned words.
        EXPECT_FALSE(word.text.contains(QRegularExpression(QStringLiteral(R"([<>\[\]()])")))) << word.text.toStdString();
        previousStart = word.start;
        known += reference.contains(word.text.toLower()) ? 1 : 0;
    }
    // At least half the recognised words, in lower case, must appear in the reference line.
    EXPECT_GE(2 * known, static_cast<int>(words.size()));
    EXPECT_FALSE(outcome.result->segments.empty());
    EXPECT_EQ(outcome.result->localeIdentifier, QStringLiteral("en-US"));
    // Exactly one summary line, carrying the word count.
    EXPECT_EQ(log.count(QStringLiteral("default: Transcribed %1 words from microphone.mov").arg(words.size())), 1);
}

TEST_F(PocketsphinxOnSpeech, SilenceAndAFileWithoutSamplesGiveNoWordsAndNoError) {
    const QString silent = dir.filePath(QStringLiteral("silent.wav"));
    ASSERT_TRUE(test::writeWav(silent, 16000, 1, std::vector<float>(3 * 16000, 0.0f)));
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    // A stereo WAV with a header and no samples.
    ASSERT_TRUE(test::writeWav(empty, 48000, 2, {}));
    for (const QString& path : {silent, empty}) {
        const auto& outcome = transcribe(path);
        ASSERT_TRUE(outcome.done);
        ASSERT_FALSE(outcome.error) << path.toStdString() << ": " << outcome.error->errorDescription().toStdString();
        EXPECT_TRUE(outcome.result->words.empty()) << path.toStdString();
        EXPECT_TRUE(outcome.result->segments.empty()) << path.toStdString();
    }
}

TEST_F(PocketsphinxOnSpeech, AFileThatCannotBeOpenedFailsAfterBothPhases) {
    const QString noise = dir.write(QStringLiteral("noise.mov"), test::noiseBytes(64 * 1024, 40));
    // A missing file and undecodable noise fail the same way, with one generic error case and
    // description.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.mov")), noise}) {
        const auto& outcome = transcribe(path);
        ASSERT_TRUE(outcome.done);
        ASSERT_TRUE(outcome.error) << path.toStdString();
        EXPECT_EQ(outcome.error->errorCase(), RendivoError::Case::transcriptionFailed);
        EXPECT_EQ(outcome.error->errorDescription(), QStringLiteral("Caption generation failed."));
        // Both phases are reported before the failure, even though the audio could not be read.
        EXPECT_EQ(outcome.phases,
                  (std::vector{TranscriptionPhase::preparingModel, TranscriptionPhase::transcribing}));
    }
    // Failure must not lead to a model download.
    EXPECT_EQ(log.count(QStringLiteral("Downloading speech model for")), 0);
}

}  // namespace
