/*
 * Drives SpeechRecognizerTranscriptionService through a scripted FakeSpeechRecognizer and checks
 * what a TranscriptionRun collects: the words and caption segments built from recognition results,
 * the phases reported, the recognizer calls in order, and the "captions" log lines. Three
 * parameter tables cover how runs become words and segments, the step each error stops at, and the
 * locale the environment asks for. Separate tests cancel or destroy the service while a slow run
 * is analysing. Several tests end by waiting for the fake to report no live recognitions, because
 * the recognition can be let go after the outcome has arrived.
 */
#include "analysis/SpeechRecognizerTranscriptionService.h"

#include "platform/FakeSpeechRecognizer.h"
#include "platform/LocaleIdentifier.h"

#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "TranscriptionTestSupport.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

using namespace rendivo;
using test::TranscriptionRun;

namespace {

const QString kAudio = QStringLiteral("/take/microphone.mov");
// The phases of a run that gets past model preparation; error cases that stop earlier expect a
// prefix of this list.
const auto kBothPhases = std::vector<TranscriptionPhase>{TranscriptionPhase::preparingModel, TranscriptionPhase::transcribing};

// Untimed runs carry no range, so the service either attaches them to the word before or drops
// them, as the words cases below show.
SpeechTextRun timed(const char* text, double start, double end) {
    return SpeechTextRun{QString::fromUtf8(text), TimeRange{start, end}};
}
SpeechTextRun untimed(const char* text) { return SpeechTextRun{QString::fromUtf8(text), std::nullopt}; }

// A service over a scripted recognizer, with the "captions" log captured.
struct Scripted {
    explicit Scripted(FakeSpeechRecognizer::Script script)
        : recognizer(std::make_shared<FakeSpeechRecognizer>(std::move(script))), service(recognizer) {}

    // emplace destroys any earlier run first, so the returned reference stays valid only until the
    // next transcribe call on this Scripted.
    const test::TranscriptionOutcome& transcribe(const QString& locale = QStringLiteral("en-US")) {
        run.emplace(service, kAudio, locale);
        return run->finish();
    }

    // Declared first so the capture is in place before the service exists; members are built in
    // declaration order, which also builds recognizer before service takes it.
    test::LogCapture log{"captions"};
    std::shared_ptr<FakeSpeechRecognizer> recognizer;
    SpeechRecognizerTranscriptionService service;
    // Declared after service, so it is destroyed before the service it was started on.
    std::optional<TranscriptionRun> run;
};

// Times are compared with a 1e-9 tolerance because shared ranges are computed in floating point,
// e.g. 1.0 + 0.6 / 2 need not equal 1.3 exactly; ASSERT_EQ on the sizes returns before the loop
// can index past actual.
void expectWords(const std::vector<TimedWord>& actual, const std::vector<TimedWord>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << "word " << i;
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << "word " << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << "word " << i;
    }
}

// --- Words from results ------------------------------------------------------

struct WordsCase {
    std::string_view name;
    std::vector<SpeechResult> results;
    std::vector<TimedWord> words;
    std::vector<QString> segmentTexts;
};

// Worked splits: "thank you" over 1.0–1.6 gives each word 0.3 s; both 4-word runs over 0–1.2 give
// 0.3 s per word, and the 43rd character is what splits the segment into the first three words and
// the last. Punctuation after a timed word is appended to it, while an untimed run opening a
// result ("Well", and "." in the second) is dropped; whitespace-only runs and empty results yield
// nothing.
const WordsCase kWordsCases[] = {
    {"PunctuationJoinsTheWordBefore",
     {{timed("Hello", 0.0, 0.4), untimed(","), timed(" world", 0.5, 0.9), untimed(".")}},
     {{"Hello,", 0.0, 0.4}, {"world.", 0.5, 0.9}},
     {"Hello, world."}},
    {"ARunOfSeveralWordsSharesItsRangeEvenly",
     {{timed("thank you", 1.0, 1.6)}},
     {{"thank", 1.0, 1.3}, {"you", 1.3, 1.6}},
     {"thank you"}},
    {"AnUntimedFirstRunIsDropped",
     {{untimed("Well"), timed("yes", 0.2, 0.5), untimed(" \t")}, {untimed("."), timed("no", 0.6, 0.9)}},
     {{"yes", 0.2, 0.5}, {"no", 0.6, 0.9}},
     {"yes no"}},
    {"OutOfOrderResultsAreSortedEqualStartsInArrivalOrder",
     {{timed("later", 2.0, 2.4)}, {timed("first", 1.0, 1.2)}, {timed("second", 1.0, 1.5)}},
     {{"first", 1.0, 1.2}, {"second", 1.0, 1.5}, {"later", 2.0, 2.4}},
     {"first second later"}},
    {"SpacesOnlyGiveNoWord", {{timed("   ", 0.0, 1.0)}, {}}, {}, {}},
    {"FortyTwoCharactersMakeOneSegment",
     {{timed("abcdefghij abcdefghij abcdefghij abcdefghi", 0.0, 1.2)}},
     {{"abcdefghij", 0.0, 0.3}, {"abcdefghij", 0.3, 0.6}, {"abcdefghij", 0.6, 0.9}, {"abcdefghi", 0.9, 1.2}},
     {"abcdefghij abcdefghij abcdefghij abcdefghi"}},
    {"FortyThreeCharactersMakeTwoSegments",
     {{timed("abcdefghij abcdefghij abcdefghij abcdefghij", 0.0, 1.2)}},
     {{"abcdefghij", 0.0, 0.3}, {"abcdefghij", 0.3, 0.6}, {"abcdefghij", 0.6, 0.9}, {"abcdefghij", 0.9, 1.2}},
     {"abcdefghij abcdefghij abcdefghij", "abcdefghij"}},
};

// Lets gtest print a parameter by its case name in failure messages.
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class TranscriptionWords : public ::testing::TestWithParam<WordsCase> {};

// The expected calls fix the service's order: availability, locale support, model status, opening
// the file, analysis, then finalizing; the log line names only the file name, not the /take path.
TEST_P(TranscriptionWords, ComeFromTheRunsOfEveryResult) {
    FakeSpeechRecognizer::Script script;
    script.results = GetParam().results;
    Scripted scripted(script);
    const auto& outcome = scripted.transcribe();
    ASSERT_TRUE(outcome.done);
    // The streamed message dereferences error, which gtest evaluates only when the assertion
    // fails, that is when an error is present.
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    ASSERT_TRUE(outcome.result);
    expectWords(outcome.result->words, GetParam().words);
    std::vector<QString> texts;
    for (const CaptionSegment& segment : outcome.result->segments)
        texts.push_back(segment.text);
    EXPECT_EQ(texts, GetParam().segmentTexts);
    EXPECT_EQ(outcome.result->localeIdentifier, QStringLiteral("en-US"));
    EXPECT_EQ(outcome.phases, kBothPhases);
    EXPECT_TRUE(outcome.phasesOnGuiThread);
    EXPECT_EQ(scripted.recognizer->calls(),
              (QStringList{"isAvailable", "supportedLocale en-US", "modelStatus en-US", "open microphone.mov en-US",
                           "analyzeSequence", "finalizeAndFinish 1"}));
    EXPECT_EQ(scripted.log.lines(), QStringList{QStringLiteral("default: Transcribed %1 words from microphone.mov")
                                                     .arg(GetParam().words.size())});
    // The pool job that analysed may still be letting go of it.
    EXPECT_TRUE(test::waitUntil([&] { return scripted.recognizer->liveRecognitions() == 0; }));
}

// The fourth argument makes each case name the test name suffix, so case names must be valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Runs, TranscriptionWords, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptionService, EngineNameIsPocketsphinx) {
    SpeechRecognizerTranscriptionService service(std::make_shared<FakeSpeechRecognizer>());
    EXPECT_EQ(service.engineName(), QStringLiteral("pocketsphinx"));
}

// With no last sample time the service cancels the analyzer instead of finalizing and still
// succeeds with empty lists; mid(4) skips the four setup calls every run makes.
TEST(TranscriptionService, NoAnalysedAudioCancelsTheAnalyzerAndReturnsTwoEmptyLists) {
    FakeSpeechRecognizer::Script script;
    script.lastSampleTime = std::nullopt;
    Scripted scripted(script);
    const auto& outcome = scripted.transcribe();
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->words.empty());
    EXPECT_TRUE(outcome.result->segments.empty());
    EXPECT_EQ(scripted.recognizer->calls().mid(4), (QStringList{"analyzeSequence", "cancelAndFinishNow"}));
    EXPECT_EQ(scripted.log.lines(), QStringList{"default: Transcribed 0 words from microphone.mov"});
}

// --- Errors ------------------------------------------------------------------

struct ErrorCase {
    std::string_view name;
    std::function<void(FakeSpeechRecognizer::Script&)> script;
    QString locale;
    RendivoError::Case errorCase;
    QString description;
    std::vector<TranscriptionPhase> phases;
};

// All platform failures here share the domain "Speech", which the transcriptionFailed cases check
// through underlying().
Error platformError(const char* text) { return Error(QStringLiteral("Speech"), 7, QString::fromUtf8(text)); }

// Phases show how far each case got: the availability and locale checks fail before any phase, a
// missing model after preparingModel, and failures from opening onwards after both.
// NoSupportedLocaleNorFallback asks for de-DE where only fr-FR is supported, so the en-US fallback
// is missing too.
const ErrorCase kErrorCases[] = {
    {"Unavailable", [](auto& s) { s.available = false; }, "en-US", RendivoError::Case::transcriptionUnavailable,
     "Captions are not available: Speech transcription is not available on this computer.", {}},
    {"NoSupportedLocaleNorFallback", [](auto& s) { s.supportedLocales = {"fr-FR"}; }, "de-DE",
     RendivoError::Case::transcriptionUnavailable,
     "Captions are not available: No supported transcription language was found.", {}},
    {"MissingModel", [](auto& s) { s.installedLocales = {}; }, "en-US", RendivoError::Case::transcriptionUnavailable,
     "Captions are not available: The language en-US is not supported for on-device transcription.",
     {TranscriptionPhase::preparingModel}},
    {"FileCannotBeOpened", [](auto& s) { s.openError = platformError("cannot open"); }, "en-US",
     RendivoError::Case::transcriptionFailed, "Caption generation failed.", kBothPhases},
    {"FeedingFailsWithResultsLeftOpen",
     [](auto& s) {
         // A result is scripted along with the error so the case shows partial results are not
         // returned.
         s.results = {{timed("lost", 0, 1)}};
         s.analyzeError = platformError("decoder broke");
     },
     "en-US", RendivoError::Case::transcriptionFailed, "Caption generation failed.", kBothPhases},
    {"FinishingFailsWithResultsLeftOpen", [](auto& s) { s.finishError = platformError("finish broke"); }, "en-US",
     RendivoError::Case::transcriptionFailed, "Caption generation failed.", kBothPhases},
    {"TheResultsFail",
     [](auto& s) {
         s.results = {{timed("partial", 0, 1)}};
         s.resultsError = platformError("results broke");
     },
     "en-US", RendivoError::Case::transcriptionFailed, "Caption generation failed.", kBothPhases},
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class TranscriptionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TranscriptionErrors, AreThrownAfterThePhasesReachedSoFar) {
    FakeSpeechRecognizer::Script script;
    GetParam().script(script);
    Scripted scripted(script);
    // A collector that was not stopped would keep the run from ending.
    const auto& outcome = scripted.transcribe(GetParam().locale);
    ASSERT_TRUE(outcome.done) << "the transcription never ended";
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error->errorCase(), GetParam().errorCase);
    EXPECT_EQ(outcome.error->errorDescription(), GetParam().description);
    // Only transcriptionFailed wraps the platform error; the unavailable cases are checked by
    // description alone.
    if (GetParam().errorCase == RendivoError::Case::transcriptionFailed) {
        ASSERT_TRUE(outcome.error->underlying());
        EXPECT_EQ(outcome.error->underlying()->domain, QStringLiteral("Speech"));
    }
    EXPECT_EQ(outcome.phases, GetParam().phases);
    // No error path may log the model download or the Transcribed line.
    EXPECT_EQ(scripted.log.count(QStringLiteral("Downloading speech model for")), 0);
    EXPECT_EQ(scripted.log.count(QStringLiteral("Transcribed")), 0);
    EXPECT_TRUE(test::waitUntil([&] { return scripted.recognizer->liveRecognitions() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Steps, TranscriptionErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cancelling --------------------------------------------------------------

TEST(TranscriptionService, CancelStopsASlowRunWhichThenFails) {
    // slow keeps the fake in analysis long enough for cancel() to arrive mid-run.
    FakeSpeechRecognizer::Script script;
    script.results = {{timed("early", 0, 1)}};
    script.slow = true;
    Scripted scripted(script);
    TranscriptionRun run(scripted.service, kAudio, QStringLiteral("en-US"));
    // Events are pumped while waiting, since the run's phase reports arrive on the GUI thread;
    // cancelling before analyzeSequence would test an earlier step instead.
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return scripted.recognizer->calls().contains(QStringLiteral("analyzeSequence"));
    }));
    scripted.service.cancel();
    const auto& outcome = run.finish();
    ASSERT_TRUE(outcome.done);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorCase(), RendivoError::Case::transcriptionFailed);
    EXPECT_TRUE(scripted.recognizer->calls().contains(QStringLiteral("cancelAndFinishNow")));
    EXPECT_EQ(scripted.log.count(QStringLiteral("Transcribed")), 0);
}

TEST(TranscriptionService, DestroyingTheServiceDuringARunCancelsItWithoutTouchingIt) {
    FakeSpeechRecognizer::Script script;
    script.slow = true;
    auto recognizer = std::make_shared<FakeSpeechRecognizer>(script);
    auto service = std::make_unique<SpeechRecognizerTranscriptionService>(recognizer);
    TranscriptionRun run(*service, kAudio, QStringLiteral("en-US"));
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return recognizer->calls().contains(QStringLiteral("analyzeSequence"));
    }));
    // The service is destroyed before finish(), so the run has to end with an error without the
    // service, and the fake must still release its recognition.
    service.reset();
    const auto& outcome = run.finish();
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(test::waitUntil([&] { return recognizer->liveRecognitions() == 0; }));
}

// --- Locale ------------------------------------------------------------------

struct LocaleCase {
    std::string_view name;
    std::vector<std::pair<QString, QString>> environment;
    QString requested;
};

// Worked mappings: the first entry of LANGUAGE (de_DE) wins over LANG; LC_ALL beats LANG, with
// encoding and @modifier stripped; LC_MESSAGES beats LANG; C names no language, giving en-US;
// POSIX in LC_ALL is passed over for LANG; nothing set gives en-US.
const LocaleCase kLocaleCases[] = {
    {"LanguageListFallsBackToEnUs", {{"LANGUAGE", "de_DE:en"}, {"LANG", "en_US.UTF-8"}}, "de-DE"},
    {"LangWithEncoding", {{"LANG", "en_US.UTF-8"}}, "en-US"},
    {"LcAllWithModifier", {{"LC_ALL", "en_GB.UTF-8@euro"}, {"LANG", "de_DE.UTF-8"}}, "en-GB"},
    {"LcMessagesBeforeLang", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "fr-FR"},
    {"CLocaleNamesNoLanguage", {{"LANG", "C"}}, "en-US"},
    {"PosixThenLang", {{"LC_ALL", "POSIX"}, {"LANG", "pt_BR.UTF-8"}}, "pt-BR"},
    {"NothingSet", {}, "en-US"},
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class TranscriptionLocale : public ::testing::TestWithParam<LocaleCase> {};

// Whatever is requested, the default script transcribes in en-US, so the result names en-US while
// the second recognizer call still asks about the requested locale.
TEST_P(TranscriptionLocale, IsThePreferredLanguageAndTheResultNamesTheOneTranscribed) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : GetParam().environment)
        environment.insert(name, value);
    const QString requested = preferredLanguageIdentifier(environment);
    EXPECT_EQ(requested, GetParam().requested);

    FakeSpeechRecognizer::Script script;
    script.results = {{timed("hello", 0, 1)}};
    Scripted scripted(script);
    const auto& outcome = scripted.transcribe(requested);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->localeIdentifier, QStringLiteral("en-US"));
    EXPECT_EQ(scripted.recognizer->calls().at(1), QStringLiteral("supportedLocale ") + requested);
    EXPECT_TRUE(scripted.recognizer->calls().contains(QStringLiteral("open microphone.mov en-US")));
}

INSTANTIATE_TEST_SUITE_P(Environment, TranscriptionLocale, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// de_DE is matched to the supported de-DE, so the service never asks about the en-US fallback and
// reports de-DE.
TEST(TranscriptionService, AnEquivalentSupportedLocaleIsUsedWithoutFallback) {
    FakeSpeechRecognizer::Script script;
    script.supportedLocales = {"en-US", "de-DE"};
    script.installedLocales = {"de-DE"};
    Scripted scripted(script);
    const auto& outcome = scripted.transcribe(QStringLiteral("de_DE"));
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->localeIdentifier, QStringLiteral("de-DE"));
    EXPECT_FALSE(scripted.recognizer->calls().contains(QStringLiteral("supportedLocale en-US")));
}

}  // namespace
