/*
 * Tests the suggestion analysis: when it is due, how the asynchronous SuggestionAnalyzer runs
 * against a fake host, and how finished work is dated. SuggestionAnalysis::dueTest and
 * requestIfDue decide what needs running from the project's analysis timestamps, its
 * pause-detection setting and its captions. SuggestionAnalyzer::startIfNeeded then runs silence
 * detection on the silenceDetection work pool and reports through the host's setSilences,
 * assignProject and setAnalyzing. The Analysis helper keeps the CancelToken of the analysis last
 * started and passes it to the next start. Tests that must act mid-run hold the detection pool
 * with HeldPool, then release and drain it before checking what the host received.
 */
#include "editor/SuggestionAnalyzer.h"

#include "projectfixture/ProjectFixture.h"
#include "RecordedProject.h"
#include "editor/SuggestionReview.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/WorkPools.h"
#include "support/HeldPool.h"
#include "support/LogCapture.h"
#include "support/SuggestionNames.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <string_view>

using namespace rendivo;
using rendivo::test::LogCapture;
using rendivo::test::TempDir;
using rendivo::test::ToneLayout;
using rendivo::test::writeTone;

namespace {

using rendivo::test::SuggestionKind;

// Two fixed UTC instants, the first before the second. The captions' generatedAt is compared with
// the recorded transcript version to tell whether captions changed since the last transcript
// analysis.
const QDateTime kEarlier = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
const QDateTime kCaptionsMadeLater = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

// due is the expected AnalysisDue; the cases show its first flag is pauses and its second the
// transcript.
struct DueCase {
    std::string_view name;
    bool pausesAnalyzed;
    bool detectionOn;
    bool captions;
    std::optional<QDateTime> transcriptVersion;
    AnalysisDue due;
};

// Pauses are due only while never analysed and with detection on. The transcript is due only with
// captions whose recorded version is absent or older than their generatedAt. A version without any
// captions makes nothing due.
const DueCase kDueCases[] = {
    {"FreshProject", false, true, false, std::nullopt, {true, false}},
    {"PausesDone", true, true, false, std::nullopt, {false, false}},
    {"DetectionOff", false, false, false, std::nullopt, {false, false}},
    {"CaptionsNeverAnalysed", true, true, true, std::nullopt, {false, true}},
    {"CaptionsUnchanged", true, true, true, kCaptionsMadeLater, {false, false}},
    {"CaptionsRegenerated", true, true, true, kEarlier, {false, true}},
    {"VersionWithoutCaptions", true, true, false, kEarlier, {false, false}},
};

class AnalysisDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(AnalysisDueTest, FollowsTheDatesAndTheCaptions) {
    RecordingProject project;
    if (GetParam().pausesAnalyzed)
        project.analysis.pausesAnalyzedAt = kEarlier;
    project.edit.pauseDetection.enabled = GetParam().detectionOn;
    if (GetParam().captions) {
        project.captions = CaptionTrack{};
        project.captions->generatedAt = kCaptionsMadeLater;
    }
    project.analysis.transcriptVersion = GetParam().transcriptVersion;
    // The project starts default, so each case sets only the inputs under test.
    EXPECT_EQ(SuggestionAnalysis::dueTest(project), GetParam().due);

    // Nothing due runs once more only while the silences are unknown.
    const bool nothingDue = GetParam().due == AnalysisDue{};
    // With the third argument true, a request exists only when something is due. With false, a
    // request comes back even when nothing is, and it carries the same due flags.
    EXPECT_EQ(SuggestionAnalysis::requestIfDue(project, {}, true).has_value(), !nothingDue);
    const auto first = SuggestionAnalysis::requestIfDue(project, {}, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->due, GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(Projects, AnalysisDueTest, ::testing::ValuesIn(kDueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor model's side of the analysis; `alive` false stands for a model
// that was destroyed, and any call after that is counted as a fault.
class FakeAnalysisHost : public AnalysisHost {
public:
    explicit FakeAnalysisHost(RecordingProject project) : m_project(std::move(project)) {}

    const RecordingProject& project() const override {
        touchedAfterDeath += alive ? 0 : 1;
        return m_project;
    }
    void assignProject(RecordingProject project) override {
        touchedAfterDeath += alive ? 0 : 1;
        ++assignments;
        m_project = std::move(project);
    }
    bool isAlive() const override { return alive; }
    const RecordingEvents& events() const override { return m_events; }
    const std::vector<SilenceRegion>& silences() const override { return m_silences; }
    void setSilences(std::vector<SilenceRegion> silences) override {
        touchedAfterDeath += alive ? 0 : 1;
        ++silenceStores;
        m_silences = std::move(silences);
    }
    // finished counts only the switches to not analysing, so waitForEnd can wait for the first end
    // and tests can check that exactly one end happened.
    void setAnalyzing(bool analyzing) override {
        touchedAfterDeath += alive ? 0 : 1;
        isAnalyzing = analyzing;
        finished += analyzing ? 0 : 1;
    }

    bool alive = true;
    bool isAnalyzing = false;
    int finished = 0;
    int assignments = 0;
    int silenceStores = 0;
    // Every accessor and mutator above adds one here while alive is false. It is mutable so the
    // const project() can count too.
    mutable int touchedAfterDeath = 0;
    RecordingEvents m_events;

private:
    RecordingProject m_project;
    std::vector<SilenceRegion> m_silences;
};

// Bundles the temporary package folder, the shared host, an FFmpeg reader and the token of the
// analysis last started.
struct Analysis {
    TempDir dir;
    std::shared_ptr<FakeAnalysisHost> host;
    std::shared_ptr<const AudioFileReader> reader = std::make_shared<FfmpegAudioFileReader>();
    std::optional<CancelToken> running;

    explicit Analysis(RecordingProject project) : host(std::make_shared<FakeAnalysisHost>(std::move(project))) {}

    // A start that returns no token leaves running at the earlier token, so a later cancel still
    // reaches the analysis that is actually running.
    void start() {
        if (auto started = SuggestionAnalyzer::startIfNeeded(host, ProjectPackage(dir.path()), running, reader))
            running = started;
    }
    bool waitForEnd() {
        // Waits up to 20 s for the first setAnalyzing(false) and returns false on timeout.
        return QTest::qWaitFor([&] { return host->finished > 0; }, 20000);
    }
    // Lets every detection on the pool end and its resumption run.
    void drain() {
        // First the detection pool, then the global pool where follow-up work may be queued, then
        // twenty short event-loop turns, so continuations posted back to this thread reach the
        // host before the test checks.
        workPool(WorkPool::silenceDetection).waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
};

// Ten seconds with one retake marker whose section runs from 2 to 6 s. It yields a retakeAvailable
// suggestion even when the microphone gives nothing, as UnusableMicrophone expects.
RecordingProject projectWithRetakeMarker() {
    RecordingProject project;
    project.duration = 10;
    project.media.microphone = QStringLiteral("microphone.m4a");
    RetakeMarker marker;
    marker.kind = RetakeMarker::Kind::retake;
    marker.time = 6;
    marker.sectionStart = 2;
    project.retakes.push_back(marker);
    return project;
}

struct MicrophoneCase {
    std::string_view name;
    std::optional<QString> microphone;
    // The bytes are written to "microphone.m4a" in the package folder, whatever path the case
    // names.
    QByteArray bytes;  // written as the microphone file when not empty
};

// Each case leaves the analysis without audio it can use: no microphone path, a path with no file,
// a file of bytes that are not audio, and a path that leads out of the package folder.
const MicrophoneCase kMicrophoneCases[] = {
    {"NoMicrophone", std::nullopt, {}},
    {"MissingFile", QStringLiteral("microphone.m4a"), {}},
    {"RandomBytes", QStringLiteral("microphone.m4a"), QByteArray::fromHex("1307ff00deadbeef4299").repeated(200)},
    {"UnsafeName", QStringLiteral("../microphone.m4a"), QByteArray("x")},
};

class UnusableMicrophone : public ::testing::TestWithParam<MicrophoneCase> {};

// A bad microphone still ends the analysis normally. The silences are stored once, as an empty
// list, and pausesAnalyzedAt is set, which by the PausesDone case keeps pauses from being due
// again. The retake provider still yields its one suggestion.
TEST_P(UnusableMicrophone, GivesNoSilencesAndKeepsTheOtherProviders) {
    RecordingProject project = projectWithRetakeMarker();
    project.media.microphone = GetParam().microphone;
    Analysis analysis(project);
    if (!GetParam().bytes.isEmpty())
        analysis.dir.write(QStringLiteral("microphone.m4a"), GetParam().bytes);

    LogCapture log("playback");
    analysis.start();
    ASSERT_TRUE(analysis.waitForEnd());
    EXPECT_TRUE(analysis.host->silences().empty());
    EXPECT_EQ(analysis.host->silenceStores, 1);
    const auto pending = SuggestionReview::pendingSuggestions(analysis.host->project());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, SuggestionKind::retakeAvailable);
    EXPECT_EQ(log.count(QStringLiteral("default: Suggestions: 1 pending (0 silences)")), 1);
    EXPECT_TRUE(analysis.host->project().analysis.pausesAnalyzedAt);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableMicrophone, ::testing::ValuesIn(kMicrophoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no media and no markers, the analysis still ends and logs a zero count exactly once.
TEST(SuggestionAnalyzer, NothingPendingLogsZero) {
    RecordingProject project;
    project.duration = 5;
    Analysis analysis(project);
    LogCapture log("playback");
    analysis.start();
    ASSERT_TRUE(analysis.waitForEnd());
    EXPECT_EQ(log.count(QStringLiteral("default: Suggestions: 0 pending (0 silences)")), 1);
}

// A ten-second tone that is silent from 4 to 7 s. The test below expects detection to report about
// 4.3 to 6.7 s, about 0.3 s inside each edge of the gap.
void writeMicrophoneWithPause(const TempDir& dir) {
    ToneLayout tone;
    tone.silences = {TimeRange{4, 7}};
    writeTone(dir.filePath(QStringLiteral("microphone.m4a")), tone, 0, 10);
}

TEST(SuggestionAnalyzer, APauseInTheMicrophoneBecomesOneLongPauseSuggestion) {
    RecordingProject project = projectWithRetakeMarker();
    project.retakes.clear();
    Analysis analysis(project);
    writeMicrophoneWithPause(analysis.dir);
    LogCapture log("playback");
    analysis.start();
    ASSERT_TRUE(analysis.waitForEnd());

    ASSERT_EQ(analysis.host->silences().size(), 1u);
    const SilenceRegion silence = analysis.host->silences().front();
    EXPECT_NEAR(silence.start, 4.3, 0.1);
    EXPECT_NEAR(silence.end, 6.7, 0.1);
    const auto pauses = SuggestionReview::pendingSuggestionsOfKind(analysis.host->project(), SuggestionKind::longPause);
    ASSERT_EQ(pauses.size(), 1u);
    // The pause suggestion takes the detected region's bounds exactly, not the written 4–7 s.
    EXPECT_EQ(pauses[0].start, silence.start);
    EXPECT_EQ(pauses[0].end, silence.end);
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 1);
}

// Two starts back to back, the second given the first one's token. After draining, there must be a
// single end, a single silence store and a single summary line, with isAnalyzing false.
TEST(SuggestionAnalyzer, TwoQuickStartsLeaveOneFinishedAnalysis) {
    Analysis analysis(projectWithRetakeMarker());
    writeMicrophoneWithPause(analysis.dir);
    LogCapture log("playback");
    analysis.start();
    analysis.start();
    ASSERT_TRUE(analysis.waitForEnd());
    analysis.drain();
    EXPECT_EQ(analysis.host->finished, 1);
    EXPECT_FALSE(analysis.host->isAnalyzing);
    EXPECT_EQ(analysis.host->silenceStores, 1);
    EXPECT_EQ(log.count(QStringLiteral("Suggestions: ")), 1);
}

// The detection is held until the test has acted: a detection that ended
// before its analysis awaited it would let the whole analysis finish inside
// the start.
TEST(SuggestionAnalyzer, ACancelledAnalysisStoresNothing) {
    Analysis analysis(projectWithRetakeMarker());
    writeMicrophoneWithPause(analysis.dir);
    const RecordingProject before = analysis.host->project();
    // While the pool is held the detection cannot finish, so start returns with the analysis still
    // waiting and isAnalyzing already true.
    test::HeldPool held(workPool(WorkPool::silenceDetection));
    analysis.start();
    EXPECT_TRUE(analysis.host->isAnalyzing);
    // The cancel reaches the analysis before its detection result does. The checks then require
    // that no silences were stored, no project was assigned and the project is unchanged.
    analysis.running->cancel();
    held.release();
    analysis.drain();
    EXPECT_EQ(analysis.host->silenceStores, 0);
    EXPECT_EQ(analysis.host->assignments, 0);
    EXPECT_EQ(analysis.host->project(), before);
    EXPECT_TRUE(analysis.host->isAnalyzing);  // left to the analysis that replaces it
}

// The host is marked dead and the Analysis, with its token, destroyed while detection is held. The
// test keeps its own shared_ptr, so the host outlives the run and counts any late call.
TEST(SuggestionAnalyzer, AHostThatWentAwayIsNotTouched) {
    auto analysis = std::make_unique<Analysis>(projectWithRetakeMarker());
    writeMicrophoneWithPause(analysis->dir);
    test::HeldPool held(workPool(WorkPool::silenceDetection));
    analysis->start();
    analysis->host->alive = false;
    const auto host = analysis->host;
    analysis.reset();
    held.release();
    workPool(WorkPool::silenceDetection).waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    // QTest::qWait runs the event loop while it waits, so queued continuations still get their
    // chance here.
    for (int i = 0; i < 20; ++i)
        QTest::qWait(5);
    EXPECT_EQ(host->touchedAfterDeath, 0);
    EXPECT_EQ(host->silenceStores, 0);
}

struct FinishCase {
    std::string_view name;
    AnalysisDue due;
    bool pausesDated;
    bool transcriptDated;
};

// finishAnalysis dates only what was due: pausesAnalyzedAt for pauses; for the transcript,
// transcriptAnalyzedAt plus transcriptVersion set to the captions' generatedAt.
const FinishCase kFinishCases[] = {
    {"NothingDue", {false, false}, false, false},
    {"PausesDue", {true, false}, true, false},
    {"TranscriptDue", {false, true}, false, true},
};

class FinishAnalysis : public ::testing::TestWithParam<FinishCase> {};

TEST_P(FinishAnalysis, DatesWhatWasDue) {
    RecordingProject project;
    project.captions = CaptionTrack{};
    project.captions->generatedAt = kCaptionsMadeLater;
    test::RecordedProject holder(project);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SuggestionAnalysis::finishAnalysis(holder, {}, {}, GetParam().due, now);
    const AnalysisState& state = holder.project().analysis;
    EXPECT_EQ(state.pausesAnalyzedAt.has_value(), GetParam().pausesDated);
    EXPECT_EQ(state.transcriptAnalyzedAt.has_value(), GetParam().transcriptDated);
    if (GetParam().transcriptDated)
        EXPECT_EQ(state.transcriptVersion, kCaptionsMadeLater);
    else
        EXPECT_FALSE(state.transcriptVersion);
    // One assignment in each case, plus one per dated part: PausesDue and TranscriptDue give 2
    // steps each, NothingDue gives 1.
    EXPECT_EQ(holder.steps().size(), 1u + GetParam().pausesDated + GetParam().transcriptDated);
}

INSTANTIATE_TEST_SUITE_P(Due, FinishAnalysis, ::testing::ValuesIn(kFinishCases),
                         [](const auto& info) { return std::string(info.param.name); });

// pauses runs when due, or when pauses were analysed before even if not due now. With that date
// set and nothing due, the five providers listed all run.
TEST(SuggestionAnalysis, PausesRunWhenDueOrAnalysedBefore) {
    RecordingProject project;
    EXPECT_FALSE(SuggestionAnalysis::providerSet({false, true}, project).contains(QStringLiteral("pauses")));
    EXPECT_TRUE(SuggestionAnalysis::providerSet({true, false}, project).contains(QStringLiteral("pauses")));
    project.analysis.pausesAnalyzedAt = kEarlier;
    const auto providers = SuggestionAnalysis::providerSet({false, false}, project);
    EXPECT_EQ(providers, (QSet<QString>{"pauses", "retakes", "activity", "transcript", "chapters"}));
}

}  // namespace
