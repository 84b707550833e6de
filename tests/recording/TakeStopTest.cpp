// Ending a take: the stop's order and its answers in other states, the
// final save's record, thumbnail and sidecars, a take without a written
// screen, a project file that cannot be written, and the hand-over.

#include "TakeHarness.h"

#include "capture/EventCaptureService.h"
#include "model/ErrorLog.h"
#include "model/FaultInjection.h"
#include "platform/SerialQueue.h"
#include "recording/HeadlessAnnotationSession.h"
#include "recording/FinalSave.h"
#include "recording/HeadlessStandIns.h"
#include "recording/TakeThumbnail.h"
#include "support/AsyncTestSupport.h"
#include "support/GuiTurns.h"


#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <QImageReader>
#include <QJsonArray>
#include <QSignalSpy>

#include <chrono>
#include <string_view>
#include <thread>

using namespace rendivo;
using rendivo::test::TakeHarness;

namespace {

using rendivo::test::kSecondNs;

// Scans the shared error log for an entry whose code and context both match exactly. An empty log
// gives false. The log is shared, so tests that call this clear it first.
bool hasEntry(const QString& code, const QString& context) {
    for (const ErrorLog::Entry& entry : ErrorLog::shared().entries())
        if (entry.code == code && entry.context == context)
            return true;
    return false;
}

// Starts a stop and handles events until its caller has resumed.
bool stopAndWait(TakeHarness& take) {
    // The stop is a coroutine task kept alive in this frame while events are pumped. The stop
    // resumes only through the event loop, so nothing finishes without pumping. A stop that never
    // becomes ready makes this return pumpUntil's false, and the caller's ASSERT fails.
    QCoro::Task<> stopping = take.coordinator->stop();
    return take.pumpUntil([&] { return stopping.isReady(); });
}

// Records the order of the hand-over and what the coordinator showed then.
struct HandOver {
    // Labels appended in callback order, so the list shows whether "finished" came before or after
    // "idle".
    QStringList calls;
    bool idleAtFinish = false;
    bool clearedAtFinish = false;
    // Empty until the finished callback runs. It stays empty for a take that is not handed over.
    std::optional<ProjectStore::Entry> entry;

    void attach(TakeHarness& take) {
        RecordingCoordinator& c = *take.coordinator;
        ProjectStore& store = take.parts.store();
        // The callback captures the coordinator and store by reference, so the harness must
        // outlive every callback. It samples the coordinator at the moment of hand-over to show
        // what was already reset by then.
        c.setOnFinished([this, &c, &store](const ProjectStore::Entry& finished) {
            calls << QStringLiteral("finished");
            entry = finished;
            // Both must hold: the state is idle and the elapsed time has gone back to 0 before the
            // finished callback fires.
            idleAtFinish = c.state().is(RecordingState::Case::idle) && c.elapsed() == 0;
            // Shows that the store no longer names an active recording and no windows remain
            // hidden when the take is handed over.
            clearedAtFinish = !store.activeRecordingProjectID() && c.hiddenWindows().empty();
        });
        c.setOnIdle([this] { calls << QStringLiteral("idle"); });
    }
};

}  // namespace

TEST(TakeStop, AReadyTakeIsSavedWithItsThumbnailAndHandedOver) {
    ErrorLog::shared().clear();
    TakeHarness take;
    HandOver handOver;
    handOver.attach(take);
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    // Waits for at least three appended samples, so the screen has really written frames before
    // the stop.
    ASSERT_TRUE(take.pumpUntil([&] { return take.parts.writers->appendedTimes().size() >= 3; }));
    // Moves the fake host clock 3 s forward, so the saved duration must reach at least 3.0 s.
    take.parts.hostTimeNs += 3 * kSecondNs;

    QStringList states;
    // Maps each state change to a label. Since the take starts from recording, the expected list
    // is exactly stopping then idle, with nothing in between.
    QObject::connect(take.coordinator.get(), &CoordinatorProperties::stateChanged, [&] {
        states << (take.coordinator->state().is(RecordingState::Case::stopping) ? QStringLiteral("stopping")
                        : take.coordinator->state().is(RecordingState::Case::idle) ? QStringLiteral("idle")
                                                                                   : QStringLiteral("other"));
    });
    QCoro::Task<> stopping = take.coordinator->stop();
    // The state is already stopping when stop() returns its task, before any event has been
    // pumped.
    EXPECT_EQ(take.coordinator->state(), RecordingState::stopping());
    EXPECT_EQ(take.coordinator->hud(), nullptr);  // gone before any service stops
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));
    // The hand-over comes first and the idle notice after it, each exactly once.
    EXPECT_EQ(handOver.calls, QStringList({QStringLiteral("finished"), QStringLiteral("idle")}));
    EXPECT_EQ(states, QStringList({QStringLiteral("stopping"), QStringLiteral("idle")}));
    EXPECT_TRUE(handOver.idleAtFinish);
    EXPECT_TRUE(handOver.clearedAtFinish);

    const QJsonObject project = TakeHarness::readProject(folder);
    EXPECT_EQ(project.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    const QJsonObject media = project.value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("screen")).toString(), QStringLiteral("screen.mov"));
    EXPECT_EQ(media.value(QStringLiteral("thumbnail")).toString(), QStringLiteral("thumbnail.jpg"));
    EXPECT_EQ(media.value(QStringLiteral("events")).toString(), QStringLiteral("events.json"));
    EXPECT_FALSE(media.contains(QStringLiteral("whiteboardDocument")));
    EXPECT_FALSE(media.contains(QStringLiteral("annotations")));
    // One capture source is recorded for the single screen.
    EXPECT_EQ(project.value(QStringLiteral("sources")).toArray().size(), 1);
    EXPECT_GE(project.value(QStringLiteral("duration")).toDouble(), 3.0);
    QImageReader thumbnail(QDir(folder).filePath(QStringLiteral("thumbnail.jpg")));
    // The header is read from the saved file. Its size must be 640×360 while the only request
    // asked for at most 640×640.
    EXPECT_EQ(thumbnail.size(), QSize(640, 360));
    const auto requests = take.parts.frameReader->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].maxSize, QSize(640, 640));
    // The one frame request is for the frame at 1.0 s into the take.
    EXPECT_EQ(requests[0].timeSeconds, 1.0);

    ASSERT_TRUE(handOver.entry);
    EXPECT_EQ(handOver.entry->package.directory(), folder);
    EXPECT_EQ(handOver.entry->project.status, RecordingProject::Status::ready);
    // After the hand-over the coordinator holds no project, package, segments, board recorder or
    // annotation session, and its clock is stopped.
    EXPECT_FALSE(take.coordinator->project());
    EXPECT_FALSE(take.coordinator->package());
    EXPECT_TRUE(take.coordinator->segments().empty());
    EXPECT_EQ(take.coordinator->whiteboardRecorder(), nullptr);
    EXPECT_EQ(take.coordinator->annotationSession(), nullptr);
    EXPECT_FALSE(take.coordinator->clock().lock().isStarted());
    // A ready take logs no error at all.
    EXPECT_TRUE(ErrorLog::shared().entries().empty());
}

// The only segment wrote no frame: the take fails and is not handed over.
struct UnwrittenCase {
    std::string_view name;
    bool screenDeliversNothing;
    // How many times the fake writer answers not ready. 1'000'000 is more than any test run
    // delivers, so every frame is refused.
    int writerRefusals;
};

class TakeStopUnwritten : public ::testing::TestWithParam<UnwrittenCase> {};

TEST_P(TakeStopUnwritten, TheTakeFailsWithoutAThumbnailAndStillEndsIdle) {
    ErrorLog::shared().clear();
    TakeHarness take;
    // Idle on every frame, so the screen delivers nothing.
    if (GetParam().screenDeliversNothing)
        take.parts.screen.setIdleEvery(1);
    take.parts.writerScript.notReadyTimes = GetParam().writerRefusals;
    HandOver handOver;
    handOver.attach(take);
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    // When the screen does deliver, the test waits for five frames so the writer has refused real
    // frames rather than none.
    if (!GetParam().screenDeliversNothing) {
        ASSERT_TRUE(take.pumpUntil([&] { return take.parts.screen.framesDelivered() >= 5; }));
    }
    ASSERT_TRUE(stopAndWait(take));

    // Only "idle" appears: a failed take is never handed over through the finished callback.
    EXPECT_EQ(handOver.calls, QStringList({QStringLiteral("idle")}));
    const QJsonObject project = TakeHarness::readProject(folder);
    EXPECT_EQ(project.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    EXPECT_FALSE(project.value(QStringLiteral("media")).toObject().contains(QStringLiteral("screen")));
    EXPECT_TRUE(project.value(QStringLiteral("sources")).toArray().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("thumbnail.jpg"))));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("screen.mov"))));
    // The failure is both shown to the person and logged with the "stop" context.
    ASSERT_TRUE(take.coordinator->presentedError());
    EXPECT_EQ(take.coordinator->presentedError()->code(), RendivoError::recordingNotSaved().code());
    EXPECT_TRUE(hasEntry(QStringLiteral("recording-not-saved"), QStringLiteral("stop")));
    // No frame is requested, since no thumbnail is attempted without a written screen.
    EXPECT_TRUE(take.parts.frameReader->requests().empty());
    EXPECT_EQ(take.coordinator->state(), RecordingState::idle());
}

// Two ways to reach a segment with no frame: no input at all, or input that the writer refuses
// every time.
const UnwrittenCase kUnwrittenCases[] = {
    {"ScreenNeverDelivers", true, 0},
    {"WriterRefusesEveryFrame", false, 1'000'000},
};

// Each case name from the table becomes the test's name.
INSTANTIATE_TEST_SUITE_P(TakeStop, TakeStopUnwritten, ::testing::ValuesIn(kUnwrittenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeStop, StoppingWhilePausedEndsTheTakeAtThePause) {
    TakeHarness take;
    take.parts.screen.setIdleEvery(1);  // no frame: the duration is the clock's alone
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    // 2 s pass before the pause and 5 s after it. The saved duration is exactly 2.0, so the paused
    // time and the stop's host time are ignored.
    take.parts.hostTimeNs += 2 * kSecondNs;
    take.coordinator->pause();
    take.parts.hostTimeNs += 5 * kSecondNs;
    ASSERT_TRUE(stopAndWait(take));
    EXPECT_DOUBLE_EQ(TakeHarness::readProject(folder).value(QStringLiteral("duration")).toDouble(), 2.0);
}

struct TrackEndCase {
    std::string_view name;
    // 3 s is used for the paused case, so the devices' later samples land well after the pause's
    // start.
    HostTimeNs pausedNs;  // a pause this long is open when the stop comes; 0: none
};

class TakeStopTrackEnd : public ::testing::TestWithParam<TrackEndCase> {};

// The screen is stopped first and its encoder may take long to drain while
// the microphone, system audio and camera still deliver: a screen writer
// whose finish waits on a hold gets the devices' samples up to 0.7 s past
// the stop. Every track but the screen's still ends at the stop's media
// time (the pause's start when the take was paused), an audio block
// across it cut there; the board is told the same end.
TEST_P(TakeStopTrackEnd, EveryDeviceTrackEndsAtTheStopWhileTheScreenDrains) {
    const TrackEndCase& c = GetParam();
    TakeHarness take;
    // The screen writer's finish blocks on this hold until release(), keeping the stop waiting
    // while the test feeds the other devices.
    auto screenFinish = std::make_shared<FakeMovieWriter::Hold>();
    take.parts.writerScript.finishHold = screenFinish;
    std::shared_ptr<FakeAudioSource> microphone;
    std::shared_ptr<FakeAudioSource> systemAudio;
    // Makes a manually paced fake source and stores it in the caller's pointer, so the test can
    // push blocks into it after the harness has built it.
    auto manualTone = [](std::shared_ptr<FakeAudioSource>& made) {
        FakeAudioSource::Options options;
        options.pacing = FakeAudioSource::Pacing::Manual;
        made = std::make_shared<FakeAudioSource>(options);
        return made;
    };
    take.parts.microphoneSource = [&](const std::optional<QString>&) { return manualTone(microphone); };
    take.parts.systemAudioSource = [&] { return manualTone(systemAudio); };
    take.addCamera();
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.cameraEnabled = true;
    configuration.microphoneEnabled = true;
    configuration.systemAudioEnabled = true;
    ASSERT_TRUE(take.startRecording(configuration));
    ASSERT_TRUE(microphone && systemAudio && take.camera);
    // The clock's start host time is the origin for every stamp below.
    const std::optional<HostTimeNs> start = take.coordinator->clock().lock().startHostTime();
    ASSERT_TRUE(start);

    constexpr HostTimeNs kBlockNs = 10'000'000;  // 480 frames at 48 kHz
    // Both audio devices deliver 10 ms blocks stamped from `from` (host
    // time after the start) until `until`, the camera a frame every 0.2 s.
    HostTimeNs nextBlock = 0;
    // Each step emits one 480-frame, 440 Hz block to both devices. The first sample index follows
    // from the time: 10 ms gives 10'000'000 × 48000 / 10^9 = 480. The host stamp is start plus
    // that offset.
    auto deliverAudio = [&](HostTimeNs until) {
        for (; nextBlock < until; nextBlock += kBlockNs)
            for (FakeAudioSource* source : {microphone.get(), systemAudio.get()})
                source->emitBlock(FakeAudioSource::tone(SampleFormat::Float32, 48000, 2, 480, 440, 0.5f,
                                                        nextBlock * 48000 / kSecondNs, *start + nextBlock));
    };
    auto cameraFrames = [&] { return take.parts.writers->appendedTo(QStringLiteral("camera.mov")).size(); };
    // Eleven camera frames, at 0, 0.2, … 2.0 s. Each one is waited for until it is appended, so
    // the last written frame before the stop is the one at 2.0 s.
    for (HostTimeNs at = 0; at <= 2 * kSecondNs; at += kSecondNs / 5) {
        const std::size_t before = cameraFrames();
        take.camera->emitFrame(*start + at);
        ASSERT_TRUE(take.pumpUntil([&] { return cameraFrames() > before; }));
    }
    // 200 blocks per device, covering 0 to 2.0 s. nextBlock is left at 2.0 s.
    deliverAudio(2 * kSecondNs);
    ASSERT_TRUE(take.pumpUntil(
        [&] { return take.parts.writers->appendedTo(QStringLiteral("screen.mov")).size() >= 3; }));

    // The person stops 2.005 s into the take, in the middle of a block.
    const HostTimeNs stopAt = 2 * kSecondNs + 5'000'000;
    // Host time is set absolutely to 2.005 s after the start, so earlier clock moves do not count.
    take.parts.hostTimeNs = *start + stopAt;
    if (c.pausedNs > 0) {
        take.coordinator->pause();
        take.parts.hostTimeNs += c.pausedNs;
        // In the paused case the next delivered block is stamped 3 s later, at 5.0 s, which is
        // past the pause's start.
        nextBlock += c.pausedNs;  // the devices deliver through the pause
    }
    QCoro::Task<> stopping = take.coordinator->stop();
    // The counter is read under the fakes' mutex. The first finish entered is the screen's, which
    // the hold keeps from returning.
    ASSERT_TRUE(take.pumpUntil([&] {
        std::lock_guard lock(take.parts.writers->mutex);
        return take.parts.writers->finishesEntered >= 1;  // the screen's, held
    }));
    const auto* board = dynamic_cast<HeadlessBoardRecorder*>(take.coordinator->whiteboardRecorder());
    ASSERT_NE(board, nullptr);
    // In both cases the board's end is 2.005 s of media time. When paused, the pause began at that
    // same instant.
    EXPECT_EQ(board->end(), std::optional(MediaTime::fromNanoseconds(stopAt)));

    // While the screen drains, the devices record on for 0.7 s.
    take.parts.hostTimeNs += 7 * kSecondNs / 10;
    // Delivers blocks from nextBlock on for 0.7 s. When running, the first one is [2.000, 2.010)
    // s, across the stop.
    deliverAudio(nextBlock + 7 * kSecondNs / 10);
    // Camera frames at the stop (after any pause) plus 0, 0.2, 0.4 and 0.6 s. None of them may
    // reach the file.
    for (HostTimeNs at = stopAt + c.pausedNs; at < stopAt + c.pausedNs + 7 * kSecondNs / 10; at += kSecondNs / 5)
        take.camera->emitFrame(*start + at);
    // Only now may the screen's finish return and the stop go on to save.
    screenFinish->release();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));

    // The last written block must end no later than the stop and within one block before it. For
    // example, the [2.000, 2.010) block is cut to end at 2.005.
    for (const char* file : {"microphone.mov", "systemAudio.mov"}) {
        const auto blocks = take.parts.writers->appendedTo(QString::fromLatin1(file));
        ASSERT_FALSE(blocks.empty()) << file;
        const HostTimeNs end = blocks.back().timeNs + blocks.back().durationNs;
        EXPECT_LE(end, stopAt) << file;
        EXPECT_GT(end, stopAt - kBlockNs) << file;
    }
    const auto frames = take.parts.writers->appendedTo(QStringLiteral("camera.mov"));
    ASSERT_FALSE(frames.empty());
    // The camera's last frame stays the one at 2.0 s: frames stamped after the stop were dropped.
    EXPECT_EQ(frames.back().timeNs, 2 * kSecondNs);
}

// One case stops a running take, the other stops a take paused for 3 s.
INSTANTIATE_TEST_SUITE_P(TakeStop, TakeStopTrackEnd,
                         ::testing::Values(TrackEndCase{"running", 0}, TrackEndCase{"paused", 3 * kSecondNs}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeStop, OnlyARunningTakeStopsAndASecondStopReturnsAtOnce) {
    TakeHarness take;
    QSignalSpy states(take.coordinator.get(), &CoordinatorProperties::stateChanged);
    // An idle coordinator's stop is ready at once and changes no state.
    QCoro::Task<> whileIdle = take.coordinator->stop();
    EXPECT_TRUE(whileIdle.isReady());
    EXPECT_EQ(states.count(), 0);

    take.start();
    ASSERT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    // A stop during the countdown is ignored as well. Leaving the countdown takes cancelStart().
    QCoro::Task<> whileCounting = take.coordinator->stop();
    EXPECT_TRUE(whileCounting.isReady());
    EXPECT_EQ(take.coordinator->state(), RecordingState::countdown(3));
    take.coordinator->cancelStart();
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));

    ASSERT_TRUE(take.startRecording());
    int idles = 0;
    take.coordinator->setOnIdle([&] { ++idles; });
    QCoro::Task<> first = take.coordinator->stop();
    // The second stop, made while the first is pending, returns at once. The single idle count
    // shows that only one shutdown ran.
    QCoro::Task<> second = take.coordinator->stop();
    EXPECT_TRUE(second.isReady());
    ASSERT_TRUE(take.pumpUntil([&] { return first.isReady(); }));
    EXPECT_EQ(idles, 1);
}

TEST(TakeStop, ATeleprompterLeavesItsDisplayFieldsAndScrollPositionInTheDraft) {
    // The settings object is shared across tests, so the draft is copied first and restored
    // afterwards.
    AppSettings& settings = rendivo::test::CoordinatorParts::settings();
    const TeleprompterScript before = settings.data().draftScript;
    TakeHarness take;
    RecordingConfiguration configuration = TakeHarness::configuration();
    configuration.script = TeleprompterScript{};
    configuration.script->text = QStringLiteral("Hello there");
    // Each display field is set to differ from the draft, so a carried-over value can be told from
    // the old one.
    configuration.script->fontSize = before.fontSize + 6;
    configuration.script->scrollSpeed = before.scrollSpeed + 0.5;
    configuration.script->opacity = 0.5;
    configuration.script->presenterView = !before.presenterView;
    configuration.script->alwaysOnTop = !before.alwaysOnTop;
    ASSERT_TRUE(take.startRecording(configuration));
    auto* panel = dynamic_cast<HeadlessPrompterPanel*>(take.coordinator->teleprompter());
    ASSERT_NE(panel, nullptr);
    // The offset the prompter shows at the stop is what the draft and the project must both keep.
    panel->prompter().setScrollOffset(120);
    HandOver handOver;
    handOver.attach(take);
    ASSERT_TRUE(take.pumpUntil([&] { return !take.parts.writers->appendedTimes().empty(); }));
    ASSERT_TRUE(stopAndWait(take));

    const TeleprompterScript draft = settings.data().draftScript;
    EXPECT_EQ(draft.fontSize, configuration.script->fontSize);
    EXPECT_EQ(draft.scrollSpeed, configuration.script->scrollSpeed);
    EXPECT_EQ(draft.opacity, 0.5);
    EXPECT_EQ(draft.presenterView, configuration.script->presenterView);
    EXPECT_EQ(draft.alwaysOnTop, configuration.script->alwaysOnTop);
    // The script's text is not copied into the draft, only its display fields and scroll position.
    EXPECT_EQ(draft.text, before.text);
    EXPECT_EQ(draft.lastScrollOffset, 120);
    ASSERT_TRUE(handOver.entry && handOver.entry->project.teleprompter);
    // The handed-over project keeps the same scroll offset.
    EXPECT_EQ(handOver.entry->project.teleprompter->lastScrollOffset, 120);
    EXPECT_EQ(take.coordinator->teleprompter(), nullptr);
    // Put the shared settings back for the other tests.
    settings.update([&](AppSettings::Data& data) { data.draftScript = before; });

    // Without a teleprompter the settings are left alone.
    TakeHarness plain;
    // The spy is attached only for the plain take, so the first take's changes and the restore are
    // not counted.
    QSignalSpy changes(&settings, &AppSettings::dataChanged);
    ASSERT_TRUE(plain.startRecording());
    ASSERT_TRUE(stopAndWait(plain));
    EXPECT_EQ(changes.count(), 0);
}

TEST(TakeStop, AProjectFileThatCannotBeWrittenWarnsAndTheTakeIsRecoveredLater) {
    ErrorLog::shared().clear();
    TakeHarness take;
    HandOver handOver;
    handOver.attach(take);
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    ASSERT_TRUE(take.pumpUntil([&] { return !take.parts.writers->appendedTimes().empty(); }));
    // The checkpoint writes the project file, still with status "recording", before project writes
    // start to fail.
    take.coordinator->checkpoint();
    // From here every project write throws the injected fault, so the final save cannot replace
    // the checkpoint.
    take.parts.storeWriter = [](const QString&, const QByteArray&) {
        throw FaultInjection::InjectedError(FaultInjection::Point::projectWrite);
    };
    ASSERT_TRUE(stopAndWait(take));

    // Exactly one warning is shown, and the take is still handed over and ends idle.
    EXPECT_EQ(take.coordinator->warnings(), QStringList({FinalSave::saveWarning()}));
    EXPECT_TRUE(FinalSave::saveWarning().endsWith(QStringLiteral("the next time Rendivo opens.")));
    EXPECT_TRUE(hasEntry(QStringLiteral("final-save-failed"), QStringLiteral("stop")));
    EXPECT_EQ(take.coordinator->state(), RecordingState::idle());
    EXPECT_EQ(handOver.calls, QStringList({QStringLiteral("finished"), QStringLiteral("idle")}));
    // The file on disk is still the checkpoint's.
    EXPECT_EQ(TakeHarness::readProject(folder).value(QStringLiteral("status")).toString(),
              QStringLiteral("recording"));

    // Writes work again for the rescan.
    take.parts.storeWriter = {};
    QCoro::Task<> scan = take.parts.store().reload();
    ASSERT_TRUE(take.pumpUntil([&] { return scan.isReady(); }));
    // The scan took the checkpoint's take for an interrupted one and rebuilt
    // it (as "failed" here: the test writers' files are not movies).
    bool recovered = false;
    // Recovery is shown by this folder's entry having any status other than recording.
    for (const ProjectStore::Entry& entry : take.parts.store().entries())
        recovered |= entry.package.directory() == folder && entry.project.status != RecordingProject::Status::recording;
    EXPECT_TRUE(recovered);
}

// What the final save writes beside the project file.
struct SidecarCase {
    std::string_view name;
    bool keyboardAllowed;
    bool drawAndClear;    // a mark, then a clear
    bool hidePointer;     // leaves one pointer sample
    bool strokeOnBoard;   // the board holds a stroke (the test recorder writes no track)
};

class TakeStopSidecars : public ::testing::TestWithParam<SidecarCase> {};

TEST_P(TakeStopSidecars, WrittenAndNamedOnlyWhenTheyHoldSomething) {
    const SidecarCase& param = GetParam();
    TakeHarness take;
    // Accessibility denied means keyboard capture is off. The saved edit settings must then turn
    // the keyboard overlay off.
    if (!param.keyboardAllowed)
        take.parts.permissions.set(PermissionKind::accessibility, PermissionStatus::denied);
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    auto* session = dynamic_cast<HeadlessAnnotationSession*>(take.coordinator->annotationSession());
    ASSERT_NE(session, nullptr);
    if (param.drawAndClear) {
        // A default mark followed by a manual clear is enough to make the annotations file appear.
        session->draw(LiveAnnotationItem{});
        session->clear(LiveAnnotationClear::Reason::manual);
    }
    if (param.hidePointer)
        session->hidePointer();
    if (param.strokeOnBoard) {
        WhiteboardDocument document;
        document.strokes.push_back(WhiteboardStroke{});
        dynamic_cast<HeadlessBoardWindow*>(take.coordinator->whiteboard())->board().setDocument(document);
    }
    ASSERT_TRUE(take.pumpUntil([&] { return !take.parts.writers->appendedTimes().empty(); }));
    ASSERT_TRUE(stopAndWait(take));

    const QJsonObject project = TakeHarness::readProject(folder);
    const QJsonObject media = project.value(QStringLiteral("media")).toObject();
    const QDir dir(folder);
    EXPECT_EQ(media.contains(QStringLiteral("annotations")), param.drawAndClear);
    EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("annotations.json"))), param.drawAndClear);
    // No whiteboard track, so no board document either.
    EXPECT_FALSE(media.contains(QStringLiteral("whiteboardDocument")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("whiteboard.json"))));
    // The project names events.json exactly when the file exists, whichever the case.
    EXPECT_EQ(media.contains(QStringLiteral("events")), QFile::exists(dir.filePath(QStringLiteral("events.json"))));
    if (!param.keyboardAllowed) {
        // The default of true means a missing field fails the check. The field must be present and
        // false.
        EXPECT_FALSE(project.value(QStringLiteral("edit"))
                         .toObject()
                         .value(QStringLiteral("keyboardOverlay"))
                         .toObject()
                         .value(QStringLiteral("enabled"))
                         .toBool(true));
    }
    // events.json is read in every case, so it is expected even when nothing was drawn.
    QFile events(dir.filePath(QStringLiteral("events.json")));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(events.readAll()).object();
    EXPECT_EQ(written.value(QStringLiteral("pointerSamples")).toArray().size(), param.hidePointer ? 1 : 0);
}

// Each case changes one thing from the plain take, which draws nothing and allows the keyboard.
const SidecarCase kSidecarCases[] = {
    {"NothingDrawn", true, false, false, false},
    {"MarksAndClears", true, true, false, false},
    {"WithoutKeyboardCapture", false, false, false, false},
    {"PointerSamplesJoinTheEvents", true, false, true, false},
    {"BoardStrokeWithoutTrack", true, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(TakeStop, TakeStopSidecars, ::testing::ValuesIn(kSidecarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long take's events take a good part of a second to write: with the
// write queue held that long by an earlier write, the stop still lets the
// window handle its events, and the final save still finds the whole file.
TEST(TakeStop, TheEventsFileIsWrittenWhileTheWindowGoesOn) {
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    const QString folder = take.projectFolder();
    auto* session = dynamic_cast<HeadlessAnnotationSession*>(take.coordinator->annotationSession());
    ASSERT_NE(session, nullptr);
    session->hidePointer();  // one pointer sample, which joins the events
    ASSERT_TRUE(take.pumpUntil([&] { return !take.parts.writers->appendedTimes().empty(); }));

    // The earlier write lasts until the window has turned while it was held:
    // a stop that waited for the queue on the GUI thread would never let it.
    const rendivo::test::GuiTurns guiTurns;
    // The flag is shared with the queued job, which may outlive this frame's locals.
    const auto heldTheWindow = std::make_shared<std::atomic<bool>>(false);
    // This job is queued ahead of the stop's events write, so that write waits behind it.
    EventCaptureService::writeQueue().async([turns = guiTurns.count(), heldTheWindow] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // After 400 ms the job waits for the GUI thread to turn. Failing to see those turns sets
        // the flag.
        if (!turns->waitForTurns())
            *heldTheWindow = true;
    });
    ASSERT_TRUE(stopAndWait(take));
    // The flag stays false only if the GUI thread kept handling events while the queue was held.
    EXPECT_FALSE(heldTheWindow->load());

    const QJsonObject media = TakeHarness::readProject(folder).value(QStringLiteral("media")).toObject();
    EXPECT_EQ(media.value(QStringLiteral("events")).toString(), QStringLiteral("events.json"));
    QFile events(QDir(folder).filePath(QStringLiteral("events.json")));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(events.readAll()).object();
    EXPECT_EQ(written.value(QStringLiteral("pointerSamples")).toArray().size(), 1);
    // The file has both the pointer sample and the mouse samples, so it was written in full before
    // being read back.
    EXPECT_TRUE(written.contains(QStringLiteral("mouseSamples")));
}

// The names and the duration the final save takes from the shutdown's answers.
TEST(TakeStop, OnlyWrittenSegmentsAreNamedAndTheLastFrameCanLengthenTheTake) {
    // Built directly, with no harness, to test the final save's pure helpers.
    StoppedTake take;
    take.takeDuration = 4.0;
    // Builds one segment's pair: the change naming the file, plus the shutdown's result with its
    // written flag and last frame time.
    auto segment = [](const char* file, bool written, std::optional<double> lastTime) {
        CaptureSourceChange change;
        change.file = QString::fromLatin1(file);
        ScreenCaptureService::Result result;
        result.written = written;
        result.summary.lastTime = lastTime;
        return StoppedTake::ScreenResult{change, result};
    };
    // The first written segment becomes the screen. Later written ones are listed as segments, and
    // the unwritten second one is left out.
    take.screenResults = {segment("screen.mov", true, std::nullopt), segment("screen-02.mov", false, std::nullopt),
                          segment("screen-03.mov", true, 4.25)};
    take.cameraWritten = true;
    const MediaFiles media = FinalSave::trackFiles(take);
    EXPECT_EQ(media.screen, QStringLiteral("screen.mov"));
    EXPECT_EQ(media.screenSegments, std::vector<QString>{QStringLiteral("screen-03.mov")});
    EXPECT_EQ(media.camera, QStringLiteral("camera.mov"));
    EXPECT_FALSE(media.microphone || media.systemAudio || media.whiteboard);
    // The duration is the larger of the clock's 4.0 s and the last frame's 4.25 s. Once the last
    // frame is at 3.0 s, the clock's 4.0 s stands.
    EXPECT_EQ(FinalSave::duration(take), 4.25);
    take.screenResults[2].second.summary.lastTime = 3.0;
    EXPECT_EQ(FinalSave::duration(take), 4.0);

    // The first segment failed before a frame: the second becomes the screen.
    take.screenResults = {segment("screen.mov", false, std::nullopt), segment("screen-02.mov", true, 1.0)};
    EXPECT_EQ(FinalSave::trackFiles(take).screen, QStringLiteral("screen-02.mov"));
    EXPECT_TRUE(FinalSave::trackFiles(take).screenSegments.empty());
}

// What a quit uses: a countdown whose take is still preparing is cancelled
// and its preparation marked cancelled (one notification), a prepared
// countdown is cancelled, a running take is stopped.
TEST(TakeStop, TheShutdownTargetCancelsStartsAndStopsTakes) {
    TakeHarness take;
    RecordingShutdownTarget& target = *take.coordinator;
    // Holding the permission answer keeps the take preparing while the countdown shows 3.
    take.parts.permissions.hold();
    take.running.emplace(take.coordinator->startRecording(TakeHarness::configuration()));
    ASSERT_EQ(target.state(), RecordingState::countdown(3));
    QSignalSpy cancelled(take.coordinator.get(), &CoordinatorProperties::startCancelledChanged);
    target.cancelStart();
    // A second cancel sends no further notification: the spy counts exactly one change.
    target.cancelStart();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(take.coordinator->startCancelled());
    // Once answered, the preparation resumes, sees the cancellation, and ends idle without
    // creating a project folder.
    take.parts.permissions.answer();
    ASSERT_TRUE(take.pumpUntil([&] { return take.running->isReady(); }));
    EXPECT_EQ(target.state(), RecordingState::idle());
    EXPECT_EQ(take.projectFolderCount(), 0);

    // This countdown's take is already prepared, so cancelling only ends the countdown.
    take.start();
    ASSERT_EQ(target.state(), RecordingState::countdown(3));
    target.cancelStart();
    ASSERT_TRUE(take.pumpUntil([&] { return target.state().is(RecordingState::Case::idle); }));

    ASSERT_TRUE(take.startRecording());
    target.cancelStart();  // a running take is only stopped
    EXPECT_EQ(target.state(), RecordingState::recording());
    QCoro::Task<> stopping = target.stop();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));
    EXPECT_EQ(target.state(), RecordingState::idle());
}
