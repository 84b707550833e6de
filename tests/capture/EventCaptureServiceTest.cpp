/*
 * Drives an EventCaptureService against a fake input source, a fake window reader and a clock
 * whose host time the test sets by hand, then checks the in-memory record and the JSON file it
 * writes. The fixture builds one service per test and a take starts the clock before the service,
 * so media times equal the seconds advanced after startTake. Pointer sampling runs on a real
 * timer, so walk pumps the event loop until the fake has been read enough times, while presses and
 * key events reach the service at once. File contents are read only after drainWrites, because
 * writes go through a shared queue rather than happening inline.
 */
#include "capture/EventCaptureService.h"

#include "capture/RecordingClock.h"
#include "model/Json.h"
#include "model/RecordingScene.h"
#include "model/ScriptCue.h"
#include "platform/FakeInputEventSource.h"
#include "platform/FakeWindowGeometrySource.h"
#include "platform/SerialQueue.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>

using namespace rendivo;

namespace {

using rendivo::test::kSecondNs;
// Host time at construction; since the clock starts at this reading, every media time in these
// tests is just the sum of advance() calls made after startTake.
constexpr HostTimeNs kEventsStart = 9'000 * kSecondNs;
// Upper bound, in milliseconds, for any wait on the timers; a wait that reaches it fails the test
// through its ASSERT rather than hanging.
constexpr int kEventsWaitMs = 20000;

// A display of 1000 × 1000 points at the origin: a pointer at (x, 1000 − y)
// normalises to (x / 1000, y / 1000).
const CaptureSpace kDisplay = CaptureSpace::display({0, 0, 1000, 1000});

// Turns a point given with y growing upward into the fake's coordinates, so flippedPoint(250, 750)
// is fed as (250, 250) and the test expects it back as (0.25, 0.75).
QPointF flippedPoint(double x, double y) { return {x, 1000 - y}; }

// Every wait below counts readings, not time, so a quick pace changes only
// how long the same readings take (150 samples at 30 a second take 5 s).
constexpr EventCapturePace kQuickPace{std::chrono::milliseconds(1), std::chrono::milliseconds(20)};

// Members are destroyed in reverse order, so the service goes first, before the clock, input and
// window fakes it was built with.
class EventCaptureServiceTest : public ::testing::Test {
protected:
    // Each test starts with a display-space service writing events.json inside its own temporary
    // folder.
    void SetUp() override { make(dir.filePath("events.json")); }

    // Replaces the service: resetting the unique_ptr destroys the previous one, so tests call this
    // before startTake to change the file path or the capture space.
    void make(const QString& path, CaptureSpace space = kDisplay) {
        service = std::make_unique<EventCaptureService>(clock, space, path, input, windows, kQuickPace);
    }

    // The clock must start before the service so that readings taken during start already have a
    // media time of zero; the flag decides only whether keys are monitored.
    void startTake(bool keyboard = true) {
        clock.lock().start();
        service->start(keyboard);
    }

    // Seconds become nanoseconds and the cast truncates, so advance(1.5) adds 1'500'000'000 ns to
    // the host time the clock reads.
    void advance(double seconds) { hostNow += HostTimeNs(seconds * 1e9); }

    // Waits until the sampling timer has read every point of the path and
    // the last one at least once more. The loop waits for each next event,
    // not qWaitFor's naps of 10 ms between turns, which would hold the
    // sampling to one reading a nap.
    void walk(std::deque<QPointF> path) {
        // Target count of pointer readings: from 0 readings, a path of 3 points means waiting
        // until 4 have been taken.
        const int readings = input.pointerReadings() + int(path.size()) + 1;
        input.setPointerPath(std::move(path));
        // Created on the stack, so it also stops when walk returns early.
        QTimer deadline;  // ends the last wait if the readings never come
        deadline.setSingleShot(true);
        deadline.start(kEventsWaitMs);
        // Blocks inside processEvents until some event arrives, so each sampling tick is handled
        // as soon as it fires.
        while (input.pointerReadings() < readings && deadline.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Reached either when enough readings came or the deadline expired; only the second fails.
        ASSERT_GE(input.pointerReadings(), readings);
    }

    // Queues an empty task on the shared write queue and waits for it, so writes queued before
    // this call have finished before a test reads the file.
    static void drainWrites() {
        EventCaptureService::writeQueue().sync([] {});
    }

    // An unopenable file gives nullopt, which the tests read as nothing written yet.
    std::optional<RecordingEvents> readFile() const {
        drainWrites();
        QFile file(service->eventsPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return json::decodeDocument<RecordingEvents>(file.readAll());
    }

    // Only advance() and direct additions change this, so media time moves without any real
    // waiting.
    HostTimeNs hostNow = kEventsStart;
    // The clock reads hostNow through this lambda each time it needs the host time.
    RecordingClock clock{[this] { return hostNow; }};
    // Fake whose pointer path, presses and keys the tests script; it also counts readings and
    // reports whether monitoring is on.
    FakeInputEventSource input;
    FakeWindowGeometrySource windows;
    test::TempDir dir;
    // Declared last, so it is destroyed before everything it refers to.
    std::unique_ptr<EventCaptureService> service;
};

// ---- Key labels --------------------------------------------------------------

struct LabelCase {
    // Becomes the test's name through the generator below, so each entry must be unique and a
    // valid identifier.
    const char* name;
    KeyDownEvent event;
    // Expected label; nullopt means the key must not produce a record at all.
    std::optional<QString> label;
};

// Builds a key press; an empty keyName and SpecialKey::none leave the label to the typed
// characters.
KeyDownEvent key(KeyModifiers modifiers, QString characters, SpecialKey special = SpecialKey::none,
                 QString keyName = {}) {
    KeyDownEvent event;
    event.modifiers = modifiers;
    event.charactersIgnoringModifiers = std::move(characters);
    event.specialKey = special;
    event.keyName = std::move(keyName);
    return event;
}

// The initialiser order is control, option, shift, command, as the single-modifier constants show.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{false, false, true, false};
constexpr KeyModifiers kControl{true, false, false, false};
constexpr KeyModifiers kOption{false, true, false, false};
constexpr KeyModifiers kCommand{false, false, false, true};
constexpr KeyModifiers kShiftCommand{false, false, true, true};
constexpr KeyModifiers kAll{true, true, true, true};
constexpr KeyModifiers kControlOptionCommand{true, true, false, true};

// The cases pin the rules: plain and shift-only typing give no label, letters are upper-cased,
// modifiers print as Super, Ctrl, Alt, Shift in that order, and a control character with no key
// name prints as Key.
const LabelCase kLabelCases[] = {
    {"PlainLetter", key(kNone, "a"), std::nullopt},
    {"ShiftA", key(kShift, "A"), std::nullopt},
    {"CommandC", key(kCommand, "c"), QStringLiteral("Super+C")},
    {"ControlC", key(kControl, "c"), QStringLiteral("Ctrl+C")},
    {"ShiftCommand4", key(kShiftCommand, "$"), QStringLiteral("Super+Shift+$")},
    {"OptionAccentedLetter", key(kOption, "é"), QStringLiteral("Alt+É")},
    {"EscapeAlone", key(kNone, "\x1b", SpecialKey::escape), QStringLiteral("Esc")},
    {"F5Alone", key(kNone, "", SpecialKey::f5), QStringLiteral("F5")},
    {"F12Alone", key(kNone, "", SpecialKey::f12), QStringLiteral("F12")},
    {"ControlLeft", key(kControl, "", SpecialKey::leftArrow), QStringLiteral("Ctrl+←")},
    {"ControlOptionCommandBackspace", key(kControlOptionCommand, "\b", SpecialKey::deleteBackward),
     QStringLiteral("Super+Ctrl+Alt+Backspace")},
    {"ControlOptionCommandDelete", key(kControlOptionCommand, "\x7f", SpecialKey::deleteForward),
     QStringLiteral("Super+Ctrl+Alt+Delete")},
    {"AllModifiersInOrder", key(kAll, "k"), QStringLiteral("Super+Ctrl+Alt+Shift+K")},
    {"ReturnAndKeypadEnter", key(kNone, "\r", SpecialKey::keypadEnter), QStringLiteral("↩")},
    {"ShiftTab", key(kShift, "", SpecialKey::tab), QStringLiteral("Shift+⇥")},
    {"PageUpAndDown", key(kNone, "", SpecialKey::pageDown), QStringLiteral("PgDn")},
    {"HomeWithShift", key(kShift, "", SpecialKey::home), QStringLiteral("Shift+Home")},
    {"ControlSpace", key(kControl, " "), QStringLiteral("Ctrl+Space")},
    {"ControlKeyThatTypesNothing", key(kControl, "", SpecialKey::none, "Insert"), QStringLiteral("Ctrl+Insert")},
    {"ControlControlCharacterWithoutName", key(kControl, "\x01"), QStringLiteral("Ctrl+Key")},
    {"ShiftKeyThatTypesNothing", key(kShift, "", SpecialKey::none, "Insert"), std::nullopt},
};

class EventCaptureKeyLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(EventCaptureKeyLabels, LabelsShortcutsAndSpecialKeysOnly) {
    // keyLabel is static, so these cases need no service, clock or event loop.
    EXPECT_EQ(EventCaptureService::keyLabel(GetParam().event), GetParam().label);
}

// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Keys, EventCaptureKeyLabels, ::testing::ValuesIn(kLabelCases),
                         [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// ---- Pointer sampling ----------------------------------------------------------

TEST_F(EventCaptureServiceTest, RecordsAMoveOfAtLeastTheMinimumOnly) {
    // The second point is 0.0004 from the first in normalised units, below the minimum move, and
    // the third is 0.0005 away, so only the first and third are recorded.
    startTake();
    walk({flippedPoint(0, 500), flippedPoint(0.4, 500.4), flippedPoint(0.5, 500)});
    const auto& samples = service->events().mouseSamples;
    ASSERT_EQ(samples.size(), 2u) << "a still pointer and a move of 0.0004 add nothing";
    EXPECT_DOUBLE_EQ(samples[0].x, 0);
    EXPECT_DOUBLE_EQ(samples[0].y, 0.5);
    EXPECT_DOUBLE_EQ(samples[1].x, 0.0005);
}

// Media time counts only unpaused host time, so the sample after the pause reads 3 though 6 host
// seconds have passed.
TEST_F(EventCaptureServiceTest, SamplesCarryTheMediaTimeAndStopDuringAPause) {
    startTake();
    advance(2);
    walk({flippedPoint(100, 100)});
    // The pause begins at media time 2; the three seconds advanced during it are not counted.
    clock.lock().beginPause(hostNow);
    advance(3);
    input.setPointerPath({flippedPoint(200, 200), flippedPoint(300, 300)});
    // Fifty sampling periods, 50 ms at the quick pace: long enough for many readings if the timer
    // were still reading.
    QTest::qWait(int(50 * kQuickPace.sampling.count()));
    EXPECT_EQ(input.pendingPathPoints(), 2u) << "the pointer is not even read during a pause";
    // Presses during a pause are dropped too, even a key that would have a label.
    input.pressMouse(MouseButton::left);
    input.pressKey(key(kCommand, "c"));
    clock.lock().endPause(hostNow);
    advance(1);
    // The test expects only (400, 400) after the pause, at normalised 0.4 and media time 3.
    walk({flippedPoint(400, 400)});

    const RecordingEvents& events = service->events();
    ASSERT_EQ(events.mouseSamples.size(), 2u);
    EXPECT_DOUBLE_EQ(events.mouseSamples[0].t, 2);
    EXPECT_DOUBLE_EQ(events.mouseSamples[1].t, 3);
    EXPECT_DOUBLE_EQ(events.mouseSamples[1].x, 0.4);
    EXPECT_TRUE(events.clicks.empty());
    EXPECT_TRUE(events.keyEvents.empty());
}

// A write happens on a new sample when 150 samples have been added since the last write or more
// than five seconds have passed since it.
TEST_F(EventCaptureServiceTest, TheHundredAndFiftiethSampleWritesTheFile) {
    startTake();
    std::deque<QPointF> path;
    // Points one unit apart differ by 0.001 after normalising, above the minimum move, so each is
    // recorded.
    for (int i = 1; i <= 149; ++i)
        path.push_back(flippedPoint(i, 10));
    walk(path);
    ASSERT_EQ(service->events().mouseSamples.size(), 149u);
    EXPECT_FALSE(readFile()) << "149 samples within 5 s write nothing";

    walk({flippedPoint(150, 10)});
    std::optional<RecordingEvents> written = readFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->mouseSamples.size(), 150u);

    // The count starts again; five seconds are not more than five seconds.
    advance(5);
    walk({flippedPoint(151, 10)});
    EXPECT_EQ(readFile()->mouseSamples.size(), 150u);
    // One nanosecond past five seconds is enough for the next sample to write, bringing the file
    // to 152 samples.
    hostNow += 1;
    walk({flippedPoint(152, 10)});
    EXPECT_EQ(readFile()->mouseSamples.size(), 152u);
}

// Sixty seconds pass, but the unchanged point adds no sample and so nothing triggers a write; only
// stop writes the single sample.
TEST_F(EventCaptureServiceTest, AStillPointerIsOnlyWrittenAtStop) {
    startTake();
    walk({flippedPoint(10, 10)});
    advance(60);
    walk({flippedPoint(10, 10)});
    EXPECT_FALSE(readFile());
    service->stop();
    ASSERT_TRUE(readFile());
    EXPECT_EQ(readFile()->mouseSamples.size(), 1u);
}

// ---- Presses -------------------------------------------------------------------

TEST_F(EventCaptureServiceTest, AClickAddsAClickAndASampleAtItsPosition) {
    startTake();
    advance(1.5);
    // Normalises to (0.25, 0.75); the presses below take their place from this location.
    input.setPointerLocation(flippedPoint(250, 750));
    input.pressMouse(MouseButton::right);
    input.pressMouse(MouseButton::other);

    const RecordingEvents& events = service->events();
    ASSERT_EQ(events.clicks.size(), 2u);
    EXPECT_EQ(events.clicks[0].button, ClickEvent::Button::right);
    EXPECT_EQ(events.clicks[1].button, ClickEvent::Button::other);
    // Each click gets its own id even at the same time and place.
    EXPECT_NE(events.clicks[0].id, events.clicks[1].id);
    EXPECT_DOUBLE_EQ(events.clicks[0].t, 1.5);
    EXPECT_DOUBLE_EQ(events.clicks[0].x, 0.25);
    EXPECT_DOUBLE_EQ(events.clicks[0].y, 0.75);
    // Every click also adds a mouse sample, so the sampled path passes through each click.
    ASSERT_GE(events.mouseSamples.size(), 2u);
    EXPECT_DOUBLE_EQ(events.mouseSamples[0].x, 0.25);
    EXPECT_DOUBLE_EQ(events.mouseSamples[0].y, 0.75);

    // The sampled position is now the click's: the pointer did not move.
    const size_t samples = events.mouseSamples.size();
    // The reading equals the sample the clicks added, so it is below the minimum move and adds
    // nothing.
    walk({flippedPoint(250, 750)});
    EXPECT_EQ(events.mouseSamples.size(), samples);
}

TEST_F(EventCaptureServiceTest, AClickIsStoredAtThePlaceItsPressCarriesNotThePointersLastReading) {
    startTake();
    input.setPointerLocation(flippedPoint(100, 500));
    // The press's own place (650, 300) becomes normalised (0.65, 0.3), although the pointer was
    // last read at (100, 500).
    input.pressMouse(MouseButton::left, flippedPoint(650, 300));
    // A NaN coordinate cannot be normalised; the press adds neither a click nor a sample.
    input.pressMouse(MouseButton::left, QPointF(std::nan(""), 0));

    const RecordingEvents& events = service->events();
    ASSERT_EQ(events.clicks.size(), 1u) << "a press at no real place is dropped";
    EXPECT_DOUBLE_EQ(events.clicks[0].x, 0.65);
    EXPECT_DOUBLE_EQ(events.clicks[0].y, 0.3);
    ASSERT_FALSE(events.mouseSamples.empty());
    EXPECT_DOUBLE_EQ(events.mouseSamples.back().x, 0.65);
}

TEST_F(EventCaptureServiceTest, KeysAreRecordedWithTheirLabelsButNotRepeatsOrPlainTyping) {
    // keyboardCaptureEnabled in the record mirrors this flag.
    startTake(true);
    EXPECT_TRUE(input.isMonitoringKeyboard());
    advance(0.5);
    input.pressKey(key(kCommand, "c"));
    KeyDownEvent repeat = key(kCommand, "c");
    repeat.isRepeat = true;
    // Auto-repeat presses are ignored even when they would have a label.
    input.pressKey(repeat);
    // Shift-A is plain typing with no label, so it is dropped.
    input.pressKey(key(kShift, "A"));
    input.pressKey(key(kNone, "", SpecialKey::escape));

    const RecordingEvents& events = service->events();
    EXPECT_TRUE(events.keyboardCaptureEnabled);
    ASSERT_EQ(events.keyEvents.size(), 2u);
    EXPECT_EQ(events.keyEvents[0].display, QStringLiteral("Super+C"));
    EXPECT_DOUBLE_EQ(events.keyEvents[0].t, 0.5);
    EXPECT_EQ(events.keyEvents[1].display, QStringLiteral("Esc"));
}

TEST_F(EventCaptureServiceTest, WithoutKeyboardCaptureNoKeyIsRecorded) {
    startTake(false);
    // The pointer monitor still runs; only the keyboard part is left off.
    EXPECT_TRUE(input.isMonitoring());
    EXPECT_FALSE(input.isMonitoringKeyboard());
    input.pressKey(key(kCommand, "c"));
    EXPECT_TRUE(service->events().keyEvents.empty());
    EXPECT_FALSE(service->events().keyboardCaptureEnabled);
}

TEST_F(EventCaptureServiceTest, ARefusedMonitorStillSamplesThePointer) {
    // Even when the monitor is refused, the sampling timer still reads the pointer.
    input.setRefusesMonitoring(true);
    startTake();
    walk({flippedPoint(10, 10)});
    EXPECT_EQ(service->events().mouseSamples.size(), 1u);
}

// ---- Presentation records -------------------------------------------------------

TEST_F(EventCaptureServiceTest, RecordsTogglesCuesWhiteboardFramesAndScenes) {
    startTake();
    advance(1);
    service->recordToggle(ToggleEvent::Kind::whiteboard, true);
    advance(1);
    // The cue's kind is stored lower-cased, as "chapter", next to its raw text and argument.
    const std::optional<ScriptCue> cue = ScriptCue::make(1, QStringLiteral("CHAPTER: Results"));
    ASSERT_TRUE(cue);
    service->recordCue(*cue);
    // The screen rect is normalised with y flipped: top 1000 − 250 − 500 = 250, so (250, 250, 500,
    // 500) becomes (0.25, 0.25, 0.5, 0.5); the canvas rect is stored unchanged.
    service->recordWhiteboardFrame(QRectF(250, 250, 500, 500), NormalizedRect{0.1, 0.2, 0.3, 0.4});
    RecordingScene fade;
    fade.name = QStringLiteral("Demo");
    fade.transition = SceneTransition::fade;
    RecordingScene cut;
    advance(1);
    // A fade scene records a transition of 0.35 s, while a default scene records 0; both changes
    // happen at media time 3.
    service->recordSceneChange(fade, 2);
    service->recordSceneChange(cut, 1);

    const RecordingEvents& events = service->events();
    ASSERT_EQ(events.toggles.size(), 1u);
    EXPECT_EQ(events.toggles[0], (ToggleEvent{1, ToggleEvent::Kind::whiteboard, true}));
    ASSERT_EQ(events.cueEvents.size(), 1u);
    EXPECT_EQ(events.cueEvents[0].kind, QStringLiteral("chapter"));
    EXPECT_EQ(events.cueEvents[0].raw, cue->raw);
    EXPECT_EQ(events.cueEvents[0].argument, cue->argument);
    EXPECT_DOUBLE_EQ(events.cueEvents[0].t, 2);
    ASSERT_EQ(events.whiteboardFrames.size(), 1u);
    EXPECT_EQ(events.whiteboardFrames[0].rect, (NormalizedRect{0.25, 0.25, 0.5, 0.5}));
    EXPECT_EQ(events.whiteboardFrames[0].canvas, (NormalizedRect{0.1, 0.2, 0.3, 0.4}));
    ASSERT_EQ(events.sceneChanges.size(), 2u);
    EXPECT_EQ(events.sceneChanges[0].sceneID, fade.id);
    EXPECT_EQ(events.sceneChanges[0].sceneName, QStringLiteral("Demo"));
    EXPECT_EQ(events.sceneChanges[0].number, 2);
    EXPECT_DOUBLE_EQ(events.sceneChanges[0].transitionDuration, 0.35);
    EXPECT_DOUBLE_EQ(events.sceneChanges[1].transitionDuration, 0);
    EXPECT_DOUBLE_EQ(events.sceneChanges[1].t, 3);

    // A scene change writes everything recorded so far at once.
    const std::optional<RecordingEvents> written = readFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, events);
}

// ---- Start and stop -------------------------------------------------------------

TEST_F(EventCaptureServiceTest, StartDiscardsEarlierRecordsAndRunsOnce) {
    // Records made before start are kept until start clears them.
    service->recordToggle(ToggleEvent::Kind::camera, false);
    startTake();
    EXPECT_TRUE(service->events().toggles.empty());
    service->recordToggle(ToggleEvent::Kind::camera, true);
    // A second start is ignored whole, including its keyboard flag.
    service->start(false);  // already running: nothing changes
    EXPECT_EQ(service->events().toggles.size(), 1u);
    EXPECT_TRUE(service->events().keyboardCaptureEnabled);
}

TEST_F(EventCaptureServiceTest, StopWhileStoppedOnlyAnswersTheRecord) {
    service->recordToggle(ToggleEvent::Kind::camera, true);
    // The record is returned, but a stopped service writes no file.
    const RecordingEvents copy = service->stop();
    EXPECT_EQ(copy.toggles.size(), 1u);
    EXPECT_FALSE(readFile());
}

// The awaitable stop writes on the write queue: the service may be gone
// before the write ends, and what it answers is what the file holds.
TEST_F(EventCaptureServiceTest, AnAwaitedStopAnswersTheRecordTheFileHolds) {
    startTake();
    service->recordToggle(ToggleEvent::Kind::camera, true);
    service->recordToggle(ToggleEvent::Kind::whiteboard, false);
    // The service counts as stopped as soon as the task is created, before any await.
    QCoro::Task<RecordingEvents> stopping = service->stopAsync();
    EXPECT_FALSE(service->isRunning());
    // The task still completes and writes after the service is destroyed.
    service.reset();
    const RecordingEvents returned = QCoro::waitFor(std::move(stopping));
    EXPECT_EQ(returned.toggles.size(), 2u);
    QFile file(dir.filePath("events.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RecordingEvents written = json::decodeDocument<RecordingEvents>(file.readAll());
    EXPECT_EQ(written.toggles.size(), 2u);
}

TEST_F(EventCaptureServiceTest, StopSortsEveryListAndWritesItBeforeReturning) {
    startTake();
    // Records that others append out of order, and a click whose sample
    // lands at the same time as a later-appended one.
    advance(2);
    input.setPointerLocation(flippedPoint(100, 100));
    // The click at media time 2 adds a sample at normalised (0.1, 0.9).
    input.pressMouse(MouseButton::left);
    // events() hands out a mutable reference, so other code can append entries that are not in
    // time order.
    RecordingEvents& events = service->events();
    events.mouseSamples.push_back({1.0, 0.9, 0.9});
    events.mouseSamples.push_back({2.0, 0.8, 0.8});
    events.webcamLayouts.push_back({3.0, {}});
    events.webcamLayouts.push_back({1.0, {}});
    events.pointerSamples.push_back({5.0, 0.1, 0.1, true});
    events.pointerSamples.push_back({4.0, 0.2, 0.2, false});
    events.toggles.push_back({9, ToggleEvent::Kind::camera, true});
    events.toggles.push_back({8, ToggleEvent::Kind::camera, false});
    events.cueEvents.push_back({7, "pause", std::nullopt, "PAUSE"});
    events.cueEvents.push_back({6, "zoom", std::nullopt, "ZOOM"});
    events.keyEvents.push_back({QUuid::createUuid(), 3, "Esc"});
    events.keyEvents.push_back({QUuid::createUuid(), 1, "F1"});
    // A click at 0.5 must end up before the real click at 2.
    events.clicks.push_back({QUuid::createUuid(), 0.5, 0, 0, ClickEvent::Button::other});
    events.whiteboardFrames.push_back({2, {}, std::nullopt});
    events.whiteboardFrames.push_back({1, {}, std::nullopt});
    events.sceneChanges.push_back({QUuid::createUuid(), 2, QUuid::createUuid(), "B", 2, 0});
    events.sceneChanges.push_back({QUuid::createUuid(), 1, QUuid::createUuid(), "A", 1, 0});

    const RecordingEvents returned = service->stop();
    EXPECT_FALSE(service->isRunning());
    EXPECT_FALSE(input.isMonitoring());

    // Read the raw file: the reader would sort on its own.
    QFile file(service->eventsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = json::parse(file.readAll()).toObject();
    // Each list holds at least two entries, whose t values must not decrease in file order.
    for (const char* list : {"mouseSamples", "clicks", "keyEvents", "toggles", "whiteboardFrames", "cueEvents",
                             "pointerSamples", "sceneChanges", "webcamLayouts"}) {
        const QJsonArray array = object.value(QLatin1String(list)).toArray();
        EXPECT_GE(array.size(), 2) << list;
        for (qsizetype i = 1; i < array.size(); ++i)
            EXPECT_LE(array[i - 1].toObject().value("t").toDouble(), array[i].toObject().value("t").toDouble())
                << list << " at " << i;
    }
    // Stable: the click's sample (t 2) keeps its place before the sample appended later at t 2.
    ASSERT_EQ(returned.mouseSamples.size(), 3u);
    // Sorted order is 1.0, then the click's 2.0 sample at x 0.1, then the appended 2.0 at x 0.8.
    EXPECT_DOUBLE_EQ(returned.mouseSamples[1].x, 0.1);
    EXPECT_DOUBLE_EQ(returned.mouseSamples[2].x, 0.8);
    EXPECT_EQ(returned, service->events());
    // Encoding then decoding the returned record must give it back equal.
    EXPECT_EQ(json::decodeDocument<RecordingEvents>(json::encodeDocument(returned)), returned);
}

TEST_F(EventCaptureServiceTest, AFailedWriteKeepsTheTakeAndIsRetriedInFull) {
    const QString folder = dir.filePath("missing");
    // The folder does not exist, so the first write fails.
    make(folder + QStringLiteral("/events.json"));
    startTake();
    RecordingScene scene;
    service->recordSceneChange(scene, 1);
    EXPECT_FALSE(readFile());
    // A failed write does not stop the take.
    EXPECT_TRUE(service->isRunning());

    ASSERT_TRUE(QDir().mkpath(folder));
    // Once the folder exists, the next write holds the whole record, both scene changes included,
    // not only the newest.
    service->recordSceneChange(scene, 2);
    const std::optional<RecordingEvents> written = readFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sceneChanges.size(), 2u);
}

TEST_F(EventCaptureServiceTest, NonFinitePositionsAreDroppedSoTheFileStaysWritable) {
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite origin makes every normalised position non-finite, so the click and the first
    // whiteboard frame are dropped.
    make(dir.filePath("events.json"), CaptureSpace::display({inf, 0, 1000, 1000}));
    startTake();
    input.setPointerLocation(flippedPoint(10, 10));
    input.pressMouse(MouseButton::left);
    service->recordWhiteboardFrame(QRectF(0, 0, 10, 10), std::nullopt);
    service->updateSpace(kDisplay, std::nullopt);
    // A NaN in the canvas drops the frame even though its rect is fine.
    service->recordWhiteboardFrame(QRectF(0, 0, 10, 10), NormalizedRect{std::nan(""), 0, 1, 1});
    service->recordWhiteboardFrame(QRectF(0, 0, 10, 10), std::nullopt);
    EXPECT_TRUE(service->events().clicks.empty());
    EXPECT_EQ(service->events().whiteboardFrames.size(), 1u);

    // JSON has no representation for NaN or infinity, so this write succeeds only because no such
    // value was kept.
    service->recordSceneChange(RecordingScene{}, 1);
    const std::optional<RecordingEvents> written = readFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sceneChanges.size(), 1u);
}

// ---- Window tracking ------------------------------------------------------------

TEST_F(EventCaptureServiceTest, FollowsTheTrackedWindowAndReportsItsLossOnceOnTheThirdMiss) {
    // In a window space the bounds are polled; changed bounds call onSpaceChange and move the
    // capture area.
    const CaptureSpace space = CaptureSpace::window({100, 50, 800, 600});
    make(dir.filePath("events.json"), space);
    std::vector<CaptureSpace> changes;
    int losses = 0;
    service->setOnSpaceChange([&](const CaptureSpace& s) { changes.push_back(s); });
    service->setOnTrackedWindowLost([&] { ++losses; });
    // The tracked window is set before start; polling starts with the take.
    service->setTrackedWindowID(42);
    windows.setWindow(42, {100, 50, 800, 600});
    startTake();

    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= 1; }, kEventsWaitMs));
    // The first poll returns the same bounds as the space, so no callback fires.
    EXPECT_TRUE(changes.empty()) << "bounds that did not change are no change";

    windows.setWindow(42, {120, 60, 640, 480});
    const int polls = windows.queryCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() > polls; }, kEventsWaitMs));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], CaptureSpace::window({120, 60, 640, 480}));
    EXPECT_EQ(service->space(), changes[0]);

    windows.removeWindow(42);
    const int before = windows.queryCount();
    // Two missed polls in a row are not yet a loss.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= before + 2; }, kEventsWaitMs));
    EXPECT_EQ(losses, 0) << "two misses are not a loss";
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= before + 3; }, kEventsWaitMs));
    EXPECT_EQ(losses, 1);
    // Further misses after the reported loss do not report it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= before + 5; }, kEventsWaitMs));
    EXPECT_EQ(losses, 1) << "reported once per loss";
    EXPECT_EQ(service->space(), changes[0]) << "capture goes on with the last known area";

    // A found window resets the count: the next loss is reported again.
    windows.setWindow(42, {120, 60, 640, 480});
    const int back = windows.queryCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() > back; }, kEventsWaitMs));
    windows.removeWindow(42);
    const int again = windows.queryCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= again + 3; }, kEventsWaitMs));
    EXPECT_EQ(losses, 2);

    service->stop();
    const int stopped = windows.queryCount();
    // Ten poll periods, 200 ms at the quick pace, with no new query expected.
    QTest::qWait(int(10 * kQuickPace.windowPoll.count()));
    EXPECT_EQ(windows.queryCount(), stopped) << "the tracker ends with the capture";
}

// Only a window space follows the tracked window; a display space keeps its frame whatever the
// polls return.
TEST_F(EventCaptureServiceTest, ADisplaySpaceIsNeverMovedByAPoll) {
    std::vector<CaptureSpace> changes;
    service->setOnSpaceChange([&](const CaptureSpace& s) { changes.push_back(s); });
    service->setTrackedWindowID(7);
    windows.setWindow(7, {1, 2, 3, 4});
    startTake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= 2; }, kEventsWaitMs));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(service->space(), kDisplay);
}

TEST_F(EventCaptureServiceTest, UpdateSpaceMovesCaptureAndSamplesAgainWherever) {
    startTake();
    std::vector<CaptureSpace> changes;
    service->setOnSpaceChange([&](const CaptureSpace& s) { changes.push_back(s); });
    walk({flippedPoint(500, 500)});
    ASSERT_EQ(service->events().mouseSamples.size(), 1u);

    // A display of the same frame: the normalised point stays the same, yet
    // it is sampled again.
    service->updateSpace(kDisplay, std::nullopt);
    walk({flippedPoint(500, 500)});
    EXPECT_EQ(service->events().mouseSamples.size(), 2u);
    ASSERT_EQ(changes.size(), 1u);

    // Moving to a window starts tracking it.
    windows.setWindow(9, {0, 0, 100, 100});
    // Passing a window id to updateSpace also starts polling that window.
    service->updateSpace(CaptureSpace::window({0, 0, 100, 100}), 9u);
    EXPECT_EQ(service->trackedWindowID(), 9u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.queryCount() >= 1; }, kEventsWaitMs));
    EXPECT_EQ(changes.size(), 2u);
}

}  // namespace
