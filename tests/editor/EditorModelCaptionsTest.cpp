// Caption generation in the editor over the transcription service on a
// scripted recognizer: which file is read, the stored track, the states and
// texts, the transcript analysis, and a run cut short by close().

#include "EditorFixture.h"

#include "analysis/SpeechRecognizerTranscriptionService.h"
#include "platform/FakeSpeechRecognizer.h"
#include "platform/PulseTestServer.h"
#include "support/HeldPool.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>

#include <string_view>

namespace rendivo::test {
namespace {

// The failure text when no listed file can be read; the runs that end in it never call the
// recognizer.
const QString kNoAudio = QStringLiteral("This recording has no audio to transcribe.");
// The failure text when the recognizer returns no results; the track is still stored empty.
const QString kNoSpeech = QStringLiteral("No speech was detected in the recording.");

// Builds a run with a time range; a run with no timing passes std::nullopt instead, as the comma
// below does.
SpeechTextRun timed(const char* text, double start, double end) {
    return SpeechTextRun{QString::fromUtf8(text), TimeRange{start, end}};
}

// "Hello, um world" with a filler word the transcript suggestions find.
FakeSpeechRecognizer::Script speech() {
    FakeSpeechRecognizer::Script script;
    // One result of four runs whose texts join to "Hello, um world"; the comma has no time range,
    // and the results test expects three words from these four runs.
    script.results = {{timed("Hello", 0.0, 0.4), SpeechTextRun{QStringLiteral(","), std::nullopt},
                       timed(" um", 0.6, 1.0), timed(" world", 1.2, 1.6)}};
    return script;
}

class EditorCaptionsTest : public EditorFixture {
protected:
    // Creates the fixture's folder so writeMedia can open files in it; without it every ASSERT in
    // writeMedia would fail.
    EditorCaptionsTest() { QDir().mkpath(folder); }

    // A project of 10 s whose microphone file exists.
    RecordingProject takeWithMicrophone() {
        RecordingProject project = memoryProject(10);
        project.media.microphone = QStringLiteral("microphone.mov");
        writeMedia(QStringLiteral("microphone.mov"));
        return project;
    }

    // Sets the fixture's transcription service before open(), so the model opened here uses this
    // scripted recognizer; calling open() first would leave it on the previous service.
    EditorModel& openScripted(const RecordingProject& project, FakeSpeechRecognizer::Script script = speech()) {
        recognizer = std::make_shared<FakeSpeechRecognizer>(std::move(script));
        transcription = std::make_shared<SpeechRecognizerTranscriptionService>(recognizer);
        return open(project);
    }

    void writeMedia(const QString& name) const {
        // Only the file's existence matters, since the scripted recognizer never reads the bytes;
        // an ASSERT failure here ends only this helper, not the calling test.
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not read by the scripted recognizer");
    }

    // Runs one transcription to its end, with the phases it queued.
    void transcribeToEnd() {
        QCoro::Task<> task = model->transcribe();
        // The task can be ready before the queued state changes are delivered; processEvents below
        // flushes them so later checks see the final state.
        ASSERT_TRUE(eventually([&] { return task.isReady(); }));
        QCoreApplication::processEvents();
    }

    // The files the recognizer opened, with their locales ("microphone.mov en-US").
    QStringList opened() const {
        QStringList files;
        // Each call is recorded as a string such as "open microphone.mov en-US"; mid(5) drops the
        // "open " prefix and other calls like "isAvailable" are skipped.
        for (const QString& call : recognizer->calls())
            if (call.startsWith(QStringLiteral("open ")))
                files << call.mid(5);
        return files;
    }

    // Kept beside the service that shares it, so tests can read its call log and live recognitions
    // after a run.
    std::shared_ptr<FakeSpeechRecognizer> recognizer;
};

// --- Which file is transcribed -------------------------------------------

struct AudioChoiceCase {
    std::string_view name;
    std::optional<QString> microphone;
    std::optional<QString> systemAudio;
    std::optional<QString> screen;
    // The files actually written to disk, which may differ from the names listed in the three
    // slots above.
    QStringList present;
    // The file opened, or none when the run fails with the no-audio text.
    std::optional<QString> transcribed;
};

// The order is microphone, then system audio, then screen; a listed but missing microphone fails
// rather than falling to the next slot, and a name containing ".." is not read even though its
// file exists.
const AudioChoiceCase kAudioChoiceCases[] = {
    {"MicrophoneFirst", "microphone.mov", "system.mov", "screen.mov",
     {"microphone.mov", "system.mov", "screen.mov"}, "microphone.mov"},
    {"SystemAudioWithoutMicrophone", std::nullopt, "system.mov", "screen.mov", {"system.mov", "screen.mov"},
     "system.mov"},
    {"ScreenWithoutMicrophoneAndSystemAudio", std::nullopt, std::nullopt, "screen.mov", {"screen.mov"},
     "screen.mov"},
    {"MissingMicrophoneDoesNotFallBackToSystemAudio", "microphone.mov", "system.mov", "screen.mov",
     {"system.mov", "screen.mov"}, std::nullopt},
    {"NoneOfTheThreeListed", std::nullopt, std::nullopt, std::nullopt, {"screen.mov"}, std::nullopt},
    {"UnsafeNameIsNeverRead", "../microphone.mov", std::nullopt, "screen.mov", {"screen.mov"}, std::nullopt},
};

class EditorCaptionsAudioChoiceTest : public EditorCaptionsTest,
                                      public ::testing::WithParamInterface<AudioChoiceCase> {};

TEST_P(EditorCaptionsAudioChoiceTest, ReadsTheFirstListedFileOrFailsWithoutAudio) {
    const AudioChoiceCase& c = GetParam();
    RecordingProject project = memoryProject(10);
    project.media.microphone = c.microphone;
    project.media.systemAudio = c.systemAudio;
    project.media.screen = c.screen;
    for (const QString& name : c.present)
        writeMedia(name);
    // What the unsafe name points at exists, and is still not read.
    writeMedia(QStringLiteral("../microphone.mov"));
    openScripted(project);

    transcribeToEnd();

    // On success there is exactly one open call, with the en-US locale; on failure the recognizer
    // receives no call at all, not even an availability check, and the project stays equal to the
    // one opened.
    if (c.transcribed) {
        EXPECT_EQ(opened(), QStringList{*c.transcribed + QStringLiteral(" en-US")});
        EXPECT_EQ(model->captionState(), CaptionState::idle());
        EXPECT_TRUE(model->project().captions);
    } else {
        // Joins the recorded calls into the failure message so an unexpected call is visible.
        EXPECT_TRUE(recognizer->calls().isEmpty()) << recognizer->calls().join(", ").toStdString();
        EXPECT_EQ(model->captionState(), CaptionState::failed(kNoAudio));
        EXPECT_EQ(model->project(), project);
    }
}

// The lambda names each instance after its case, such as Cases/MicrophoneFirst.
INSTANTIATE_TEST_SUITE_P(Cases, EditorCaptionsAudioChoiceTest, ::testing::ValuesIn(kAudioChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Results ---------------------------------------------------------------

TEST_F(EditorCaptionsTest, RegeneratingReplacesEditedCaptionsAndRunsTheTranscriptSuggestions) {
    RecordingProject project = takeWithMicrophone();
    CaptionTrack earlier;
    earlier.engine = QStringLiteral("pocketsphinx");
    // A hand-edited segment that the regenerated track must replace entirely, leaving one segment
    // with the recognized text.
    earlier.segments = {CaptionSegment{QUuid::createUuid(), 0.0, 2.0, QStringLiteral("Edited by hand")}};
    project.captions = earlier;
    openScripted(project);
    std::vector<CaptionState> states;
    // Records the state at every change so the first and last phases can be checked after the run.
    QObject::connect(model.get(), &EditorModel::captionStateChanged,
                     [&] { states.push_back(model->captionState()); });

    transcribeToEnd();

    const std::optional<CaptionTrack>& captions = model->project().captions;
    ASSERT_TRUE(captions);
    ASSERT_EQ(captions->segments.size(), 1U);
    EXPECT_EQ(captions->segments[0].text, QStringLiteral("Hello, um world"));
    EXPECT_EQ(captions->words.size(), 3U);
    EXPECT_EQ(captions->engine, QStringLiteral("pocketsphinx"));
    EXPECT_EQ(captions->localeIdentifier, QStringLiteral("en-US"));
    // The new track's timestamp must be later than the earlier track's unset one, proving the
    // track was written anew.
    EXPECT_GT(captions->generatedAt, earlier.generatedAt);
    EXPECT_TRUE(model->project().edit.captions.enabled);
    // The phases may arrive after a quick run ended; they then change nothing.
    ASSERT_GE(states.size(), 2U);
    EXPECT_EQ(states.front(), CaptionState::preparingModel());
    EXPECT_EQ(states.back(), CaptionState::idle());
    // The analysis version equals the track's generatedAt, tying the suggestions to this exact
    // track.
    EXPECT_EQ(model->project().analysis.transcriptVersion, captions->generatedAt);
    EXPECT_TRUE(model->project().analysis.transcriptAnalyzedAt);
    // The untimed comma is not a word; the " um" run gives the single filler-word suggestion.
    EXPECT_EQ(model->pendingSuggestionsOfKind(EditSuggestion::Kind::fillerWord).size(), 1U);
    // The change is saved with the next autosave.
    advanceMs(400);
    EXPECT_GE(writes(), 1);
}

TEST_F(EditorCaptionsTest, NoSpeechStoresAnEmptyTrackSwitchesCaptionsOffAndStillAnalyses) {
    RecordingProject project = takeWithMicrophone();
    project.edit.captions.enabled = true;
    // An empty Script has no results, so the recognizer reports no speech.
    openScripted(project, FakeSpeechRecognizer::Script{});

    transcribeToEnd();

    const std::optional<CaptionTrack>& captions = model->project().captions;
    ASSERT_TRUE(captions);
    EXPECT_TRUE(captions->segments.empty());
    EXPECT_TRUE(captions->words.empty());
    // Captions were switched on before; an empty track switches them off even though the run
    // otherwise completes.
    EXPECT_FALSE(model->project().edit.captions.enabled);
    EXPECT_EQ(model->captionState(), CaptionState::failed(kNoSpeech));
    EXPECT_EQ(model->project().analysis.transcriptVersion, captions->generatedAt);
}

TEST_F(EditorCaptionsTest, StoresTheLocaleTheServiceUsedNotTheRequestedOne) {
    // With LANGUAGE de_DE:en the service asks for de-DE, converting the underscore to a hyphen;
    // the scripted recognizer still opens with en-US, and that is the locale stored.
    const ScopedEnvironment language("LANGUAGE", "de_DE:en");
    openScripted(takeWithMicrophone());

    transcribeToEnd();

    EXPECT_TRUE(recognizer->calls().contains(QStringLiteral("supportedLocale de-DE")));
    EXPECT_EQ(opened(), QStringList{QStringLiteral("microphone.mov en-US")});
    ASSERT_TRUE(model->project().captions);
    EXPECT_EQ(model->project().captions->localeIdentifier, QStringLiteral("en-US"));
}

// The service's first job is held until both presses are made: one that
// ended before the run awaited it would let the whole run end inside the
// first press.
TEST_F(EditorCaptionsTest, GeneratePressedTwiceWhilePreparingStartsOneRun) {
    openScripted(takeWithMicrophone());

    // HeldPool holds jobs queued on the global pool until release(), keeping the first run in its
    // preparing phase.
    HeldPool held(*QThreadPool::globalInstance());
    QCoro::Task<> first = model->transcribe();
    // The state is set synchronously by the first call, before any job runs.
    EXPECT_EQ(model->captionState(), CaptionState::preparingModel());
    QCoro::Task<> second = model->transcribe();
    // A press while a run is preparing returns an already finished task and starts nothing.
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(first.isReady());
    held.release();
    ASSERT_TRUE(eventually([&] { return first.isReady(); }));

    // One availability check and one open prove a single run despite two presses.
    EXPECT_EQ(recognizer->calls().count(QStringLiteral("isAvailable")), 1);
    EXPECT_EQ(opened().size(), 1);
    EXPECT_EQ(model->captionState(), CaptionState::idle());
}

// --- Errors ----------------------------------------------------------------

struct FailureCase {
    std::string_view name;
    FakeSpeechRecognizer::Script script;
    QString text;
};

// Takes a pointer to one optional<Error> member of the script and sets only that step to fail on a
// copy of speech(), so the earlier steps succeed.
FakeSpeechRecognizer::Script failing(std::optional<Error> FakeSpeechRecognizer::Script::*step) {
    FakeSpeechRecognizer::Script script = speech();
    script.*step = Error(QStringLiteral("Test"), 5, QStringLiteral("Input/output error"));
    return script;
}

FakeSpeechRecognizer::Script unavailable() {
    FakeSpeechRecognizer::Script script = speech();
    // Gives the "not available on this computer" text.
    script.available = false;
    return script;
}

FakeSpeechRecognizer::Script withoutModel() {
    FakeSpeechRecognizer::Script script = speech();
    // With no installed locales, en-US has no on-device model.
    script.installedLocales.clear();
    return script;
}

// Unavailability keeps its specific reason after "Captions are not available: "; open, analyze and
// finish errors all end in the same generic text.
const FailureCase kFailureCases[] = {
    {"EngineUnavailable", unavailable(),
     "Captions are not available: Speech transcription is not available on this computer."},
    {"ModelMissing", withoutModel(),
     "Captions are not available: The language en-US is not supported for on-device transcription."},
    {"FileCannotBeOpened", failing(&FakeSpeechRecognizer::Script::openError), "Caption generation failed."},
    {"AnalysisFails", failing(&FakeSpeechRecognizer::Script::analyzeError), "Caption generation failed."},
    {"FinishingFails", failing(&FakeSpeechRecognizer::Script::finishError), "Caption generation failed."},
};

class EditorCaptionsFailureTest : public EditorCaptionsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EditorCaptionsFailureTest, EndsInTheDescriptionAndLeavesTheProjectAlone) {
    const FailureCase& c = GetParam();
    RecordingProject project = takeWithMicrophone();
    CaptionTrack earlier;
    earlier.segments = {CaptionSegment{QUuid::createUuid(), 0.0, 2.0, QStringLiteral("Kept")}};
    project.captions = earlier;
    project.edit.captions.enabled = true;
    // Collects lines of the "captions" log category while it lives, so the single failure line can
    // be counted.
    const LogCapture log("captions");
    openScripted(project, c.script);

    transcribeToEnd();

    EXPECT_EQ(model->captionState(), CaptionState::failed(c.text));
    EXPECT_EQ(model->project(), project);
    // No save job is started, since the project did not change.
    EXPECT_FALSE(model->saveTask());
    EXPECT_EQ(log.count(QStringLiteral("Transcription failed: ") + c.text), 1) << log.lines().join("\n").toStdString();

    // A failure does not block the next run.
    transcribeToEnd();
    EXPECT_EQ(model->captionState(), CaptionState::failed(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorCaptionsFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorCaptionsTest, OwnFailureTextsAreNotLogged) {
    const LogCapture log("captions");
    openScripted(memoryProject(10));
    transcribeToEnd();
    EXPECT_EQ(model->captionState(), CaptionState::failed(kNoAudio));
    // The no-audio text comes from the editor itself and produces no "Transcription failed" log
    // line.
    EXPECT_EQ(log.count(QStringLiteral("Transcription failed")), 0);
}

// --- Close during a run ----------------------------------------------------

struct CloseCase {
    std::string_view name;
    bool destroy;
};

class EditorCaptionsCloseTest : public EditorCaptionsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(EditorCaptionsCloseTest, CloseDuringASlowRunDropsItsResult) {
    RecordingProject project = takeWithMicrophone();
    CaptionTrack earlier;
    earlier.segments = {CaptionSegment{QUuid::createUuid(), 0.0, 2.0, QStringLiteral("Kept")}};
    project.captions = earlier;
    FakeSpeechRecognizer::Script script = speech();
    // A slow script keeps the recognition running long enough for close() to land during analysis.
    script.slow = true;
    openScripted(project, script);

    QCoro::Task<> task = model->transcribe();
    // Both waits are needed: the recognizer must be analysing and the model must have reached the
    // transcribing phase before close().
    ASSERT_TRUE(eventually([&] { return recognizer->calls().contains(QStringLiteral("analyzeSequence")); }));
    ASSERT_TRUE(eventually([&] { return model->captionState() == CaptionState::transcribing(); }));
    model->close();
    if (GetParam().destroy)
        model.reset();

    // Waits until the task has ended and every recognition is torn down, even after the model
    // itself has been destroyed.
    ASSERT_TRUE(eventually([&] { return task.isReady() && recognizer->liveRecognitions() == 0; }));
    QCoreApplication::processEvents();
    // Closing cancels the recognizer; no write follows, so the result is dropped rather than
    // saved.
    EXPECT_TRUE(recognizer->calls().contains(QStringLiteral("cancelAndFinishNow")));
    EXPECT_EQ(writes(), 0);
    if (model) {
        EXPECT_EQ(model->project(), project);
        // A closed model starts nothing more.
        QCoro::Task<> again = model->transcribe();
        // A closed model returns an already finished task for a new run.
        EXPECT_TRUE(again.isReady());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorCaptionsCloseTest,
                         ::testing::Values(CloseCase{"Closed", false}, CloseCase{"ClosedAndDestroyed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
