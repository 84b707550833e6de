// Losses of the optional tracks during a take: one warning per failure
// and take, a flash on the bar, a "track-lost" entry; nothing outside
// recording or paused; the hot microphone only flashes.

#include "TakeHarness.h"

#include "model/ErrorLog.h"
#include "recording/TrackFailures.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace rendivo;
using rendivo::test::TakeHarness;

namespace {

// Counts the shared log's entries coded "track-lost". The first test uses it last, to show that a
// hot microphone adds no entry: the count stays at 2, one for the camera disconnect and one for
// the camera write failure.
int trackLostEntries() {
    int count = 0;
    for (const ErrorLog::Entry& entry : ErrorLog::shared().entries())
        count += entry.code == QStringLiteral("track-lost") ? 1 : 0;
    return count;
}

}  // namespace

TEST(TrackFailures, ACameraDisconnectWarnsOnceFlashesAndIsLogged) {
    // The log is shared by the whole process, so it is emptied first. Otherwise the entry counts
    // below would include entries from earlier tests.
    ErrorLog::shared().clear();
    TakeHarness take;
    take.addCamera();
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    ASSERT_TRUE(take.startRecording(configuration));
    // Flashes can be read only through the headless bar. ASSERT_NE ends the test if the harness
    // gives a different HUD.
    auto* bar = dynamic_cast<HeadlessRecordingBar*>(take.coordinator->hud());
    ASSERT_NE(bar, nullptr);

    take.camera->disconnect();
    // The first disconnect is waited for through the event loop. The repeat disconnect and the
    // direct cameraLost call after it must add no second warning, flash or entry, because one
    // failure is reported once per take.
    ASSERT_TRUE(take.pumpUntil([&] { return !take.coordinator->warnings().isEmpty(); }));
    take.camera->disconnect();
    take.coordinator->cameraLost(QStringLiteral("again"));
    QCoreApplication::processEvents();

    const QString warning = QStringLiteral(
        "Your camera disconnected. The screen recording continued without the webcam from that point.");
    EXPECT_EQ(take.coordinator->warnings(), QStringList({warning}));
    ASSERT_EQ(bar->flashes().size(), 1u);
    EXPECT_EQ(bar->flashes()[0].text, QStringLiteral("Your camera disconnected — screen recording continues"));
    // The flash lasts 1.8 s. The hot-microphone flash below uses the same value.
    EXPECT_EQ(bar->flashes()[0].seconds, 1.8);
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, QStringLiteral("track-lost"));
    EXPECT_EQ(entries[0].context, QStringLiteral("Your camera disconnected"));
    // Losing the camera does not end the take.
    EXPECT_TRUE(take.coordinator->state().is(RecordingState::Case::recording));

    // A different failure of the same device counts on its own, also while paused.
    take.coordinator->pause();
    // Called while paused, a write failure of the same camera is a separate failure. It adds a
    // second warning, and later a second "track-lost" entry.
    take.coordinator->cameraWriteFailed();
    EXPECT_EQ(take.coordinator->warnings().size(), 2);
    EXPECT_EQ(take.coordinator->warnings()[1],
              QStringLiteral("The webcam file could not be written. Check free disk space. The screen recording "
                             "continued; the webcam stops at that point."));

    // The hot microphone only flashes.
    take.coordinator->microphoneHotInput();
    EXPECT_EQ(bar->flashes().back().text, QStringLiteral("Mic level too high"));
    EXPECT_EQ(bar->flashes().back().seconds, 1.8);
    EXPECT_EQ(take.coordinator->warnings().size(), 2);
    EXPECT_EQ(trackLostEntries(), 2);
}

// Every report in a running take, each with its own text.
struct ReportCase {
    std::string_view name;
    // Each case's lambda captures nothing, so it converts to this plain function pointer.
    void (*report)(RecordingCoordinator&);
    QString title;
    QString detail;
};

class TrackFailureReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(TrackFailureReports, EachReportAddsItsTitleAndDetail) {
    ErrorLog::shared().clear();
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    GetParam().report(*take.coordinator);
    QCoreApplication::processEvents();
    // The warning is the title, ". " and the detail joined together. For example: "Your microphone
    // disconnected. The screen recording continued; narration stops at that point." The log
    // entry's context holds only the title.
    EXPECT_EQ(take.coordinator->warnings(), QStringList({GetParam().title + QStringLiteral(". ") + GetParam().detail}));
    ASSERT_EQ(ErrorLog::shared().entries().size(), 1u);
    EXPECT_EQ(ErrorLog::shared().entries()[0].context, GetParam().title);
}

// Each case names its instance, makes one report on a recording coordinator, and gives the
// expected title and detail.
const ReportCase kReports[] = {
    {"MicrophoneLost", [](RecordingCoordinator& c) { c.microphoneLost(QStringLiteral("gone")); },
     QStringLiteral("Your microphone disconnected"),
     QStringLiteral("The screen recording continued; narration stops at that point.")},
    {"MicrophoneWrite", [](RecordingCoordinator& c) { c.microphoneWriteFailed(); },
     QStringLiteral("The microphone file could not be written"),
     QStringLiteral("Check free disk space. The screen recording continued; narration stops at that point.")},
    {"SystemAudioStream", [](RecordingCoordinator& c) { c.systemAudioStreamFailed(ErrorInfo{}); },
     QStringLiteral("System audio became unavailable"),
     QStringLiteral("The rest of your recording is safe; system sound stops at that point.")},
    {"SystemAudioWrite", [](RecordingCoordinator& c) { c.systemAudioWriteFailed(); },
     QStringLiteral("The system audio file could not be written"),
     QStringLiteral("Check free disk space. The rest of your recording is safe; system sound stops at that point.")},
    {"WhiteboardWrite",
     [](RecordingCoordinator& c) { dynamic_cast<HeadlessBoardRecorder*>(c.whiteboardRecorder())->failWrite(); },
     QStringLiteral("The whiteboard file could not be written"),
     QStringLiteral(
         "Check free disk space. The screen recording continued; the whiteboard track stops at that point.")},
};

// Each instance is named after its case's name. For example, ".../MicrophoneLost" replaces a
// numeric index in the test's name.
INSTANTIATE_TEST_SUITE_P(TrackFailures, TrackFailureReports, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackFailures, ReportsOutsideARunningTakeChangeNothingAndTheNextTakeStartsClean) {
    ErrorLog::shared().clear();
    TakeHarness take;
    take.start();
    // start() only begins a countdown from 3. Reports made during the countdown must leave both
    // the warnings and the log empty.
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    take.coordinator->cameraLost(QStringLiteral("gone"));
    take.coordinator->microphoneWriteFailed();
    EXPECT_TRUE(take.coordinator->warnings().isEmpty());
    EXPECT_TRUE(ErrorLog::shared().entries().empty());
    take.coordinator->cancelStart();
    // cancelStart reaches idle only through the event loop, so the test pumps until the state is
    // idle.
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));

    ASSERT_TRUE(take.startRecording());
    take.coordinator->cameraLost(QStringLiteral("gone"));
    ASSERT_EQ(take.coordinator->warnings().size(), 1);
    QCoro::Task<> stopping = take.coordinator->stop();
    // The take is stopping but the stop has not finished. A microphone loss at this point is not
    // counted, so only the camera warning remains once the stop is ready.
    take.coordinator->microphoneLost(QStringLiteral("during the stop"));
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));
    EXPECT_EQ(take.coordinator->warnings().size(), 1);

    ASSERT_TRUE(take.startRecording());
    // A new take starts with no warnings. The camera was already reported lost in the previous
    // take, but it is counted again here.
    EXPECT_TRUE(take.coordinator->warnings().isEmpty());
    take.coordinator->cameraLost(QStringLiteral("gone"));
    EXPECT_EQ(take.coordinator->warnings().size(), 1);
}
