/*
 * Tests RecordingShutdown::bringToIdle against a scripted recorder on a manual clock, one case per
 * starting state. Each case checks the steps taken, the final state, the timeout flag and the time
 * waited. The later tests drive AppModel::prepareForQuit through a full AppFixture and check its
 * log lines, the shared error log and a real take's final save. Time moves only when a test
 * advances the ManualTimeSource, one poll interval per loop pass, so every wait here is counted in
 * polls.
 */
#include "AppFixture.h"

#include "storage/ProjectPackage.h"
#include "app/RecordingShutdown.h"
#include "model/ErrorLog.h"
#include "platform/CancelToken.h"
#include "platform/ManualTimeSource.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace rendivo::test {
namespace {

using Action = RecordingShutdown::Action;
// The expected seconds below are polls times 0.025 s. For example, "Recording" takes 4 polls and
// expects 0.1 s.
constexpr std::int64_t kPollNs = RecordingShutdown::kPollIntervalNs;

// A recorder whose start and stop take a given number of polls.
class ScriptedTarget : public RecordingShutdownTarget {
public:
    // pollsToIdle sets how many polls a started stop, or a cancelled preparation, takes to reach
    // idle.
    ScriptedTarget(ManualTimeSource& time, RecordingState state, int pollsToIdle)
        : m_time(time), m_state(state), m_pollsToIdle(pollsToIdle) {}

    const RecordingState& state() const override { return m_state; }
    // A countdown goes idle at once. A preparation stays "preparing" until the finish timer fires.
    // Any other state ignores the call, so a wrong cancel shows up as a missing transition rather
    // than a crash.
    void cancelStart() override {
        if (m_state.is(RecordingState::Case::countdown)) {
            ++countdownCancels;
            m_state = RecordingState::idle();
        } else if (m_state.is(RecordingState::Case::preparing)) {
            ++preparationCancels;
            finishLater();
        }
    }
    // Moves to stopping at once and reaches idle only later, through the timer. The stops counter
    // lets the test check that stop is called at most once.
    QCoro::Task<> stop() override {
        ++stops;
        m_state = RecordingState::stopping();
        finishLater();
        co_return;
    }
    // Schedules the move to idle after pollsToIdle polls, or never when pollsToIdle is negative. A
    // value of 0 gives a timer with no delay. The timer is kept in m_finish, which the target
    // owns.
    void finishLater() {
        if (m_pollsToIdle >= 0)
            m_finish = m_time.startTimer(m_pollsToIdle * kPollNs, [this] { m_state = RecordingState::idle(); },
                                         TimerRepeat::once);
    }

    int countdownCancels = 0;
    int preparationCancels = 0;
    int stops = 0;

private:
    ManualTimeSource& m_time;
    RecordingState m_state;
    int m_pollsToIdle;  // negative: never
    std::unique_ptr<TimeSource::Timer> m_finish;
};

// One starting state and its expected outcome. stoppingFinishesOnItsOwn arms the finish timer
// before the run, because a recorder already stopping gets no stop() call to arm it.
struct ShutdownCase {
    std::string_view name;
    RecordingState initial;
    int pollsToIdle;
    bool stoppingFinishesOnItsOwn;
    std::vector<Action> expectedActions;
    bool expectTimedOut;
    double expectedSeconds;
};

// Example: "Preparation" cancels the start and reaches idle 3 polls later, 3 × 0.025 = 0.075 s.
// "StuckInStopping" never goes idle, so it times out at 20 s still in stopping. "Idle" takes no
// step and waits 0 s. A cancelled countdown is idle at once but still expects one poll, 0.025 s.
const ShutdownCase kShutdownCases[] = {
    {"Countdown", RecordingState::countdown(2), 0, false, {Action::cancelledStart}, false, 0.025},
    {"Preparation", RecordingState::preparing(), 3, false, {Action::cancelledStart}, false, 0.075},
    {"Recording", RecordingState::recording(), 4, false, {Action::stopped}, false, 0.1},
    {"Paused", RecordingState::paused(), 1, false, {Action::stopped}, false, 0.025},
    {"StoppingWaitsOnly", RecordingState::stopping(), 2, true, {}, false, 0.05},
    {"StuckInStopping", RecordingState::stopping(), -1, true, {}, true, 20.0},
    {"Idle", RecordingState::idle(), 0, false, {}, false, 0.0},
};

class BringToIdle : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(BringToIdle, TakesEachStepOnceAndWaitsForIdle) {
    const ShutdownCase& c = GetParam();
    ManualTimeSource time(5'000'000'000);
    ScriptedTarget target(time, c.initial, c.pollsToIdle);
    if (c.stoppingFinishesOnItsOwn)
        target.finishLater();

    std::optional<RecordingShutdown::Outcome> outcome;
    // The coroutine stores the Outcome when bringToIdle finishes. outcome stays empty while the
    // shutdown is still polling.
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<RecordingShutdown::Outcome> waiting = RecordingShutdown::bringToIdle(target, time);
        outcome = co_await waiting;
    };
    QCoro::Task<> running = run();
    // 1000 polls are 25 s of clock time, past the 20 s timeout, so even the stuck case ends before
    // the loop gives up.
    for (int poll = 0; poll < 1000 && !outcome; ++poll)
        time.advance(kPollNs);
    ASSERT_TRUE(outcome.has_value());

    EXPECT_EQ(outcome->initialState, c.initial);
    EXPECT_EQ(outcome->finalState, c.expectTimedOut ? RecordingState::stopping() : RecordingState::idle());
    EXPECT_EQ(outcome->actions, c.expectedActions);
    EXPECT_EQ(outcome->timedOut, c.expectTimedOut);
    EXPECT_NEAR(outcome->waitedSeconds, c.expectedSeconds, 1e-9);
    // Each kind of step happens at most once. The preparation is cancelled only when the run
    // starts in "preparing".
    EXPECT_LE(target.countdownCancels + target.preparationCancels, 1);
    EXPECT_LE(target.stops, 1);
    EXPECT_EQ(target.preparationCancels, c.initial.is(RecordingState::Case::preparing) ? 1 : 0);
}

// Each case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(RecordingShutdown, BringToIdle, ::testing::ValuesIn(kShutdownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The quit's log lines through the model ----

void runQuit(AppFixture& app, const std::function<void()>& duringWait) {
    // Runs prepareForQuit to its end, advancing the fixture's clock one poll per pass. duringWait
    // runs once, right after the first advance, so a test can change the recorder's state while
    // the quit is waiting.
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<> preparing = app.model->prepareForQuit();
        co_await preparing;
        done = true;
    };
    QCoro::Task<> running = run();
    for (int poll = 0; poll < 1000 && !done; ++poll) {
        app.parts.time.advance(kPollNs);
        if (poll == 0)
            duringWait();
    }
    ASSERT_TRUE(done);
}

TEST(PrepareForQuit, StuckRecorderTimesOutWithLogAndErrorCode) {
    AppFixture app;
    app.build();
    // The error log is shared by the whole process, so it is cleared before this test counts its
    // entries.
    ErrorLog::shared().clear();
    // Nothing moves the recorder on from stopping here, so the quit has to time out.
    app.model->recorder().setState(RecordingState::stopping());
    LogCapture log("app");
    runQuit(app, [] {});
    EXPECT_EQ(log.count(QStringLiteral("error: Quit requested while stopping; bringing the recorder to idle first")), 1);
    EXPECT_EQ(log.count(QStringLiteral("error: Recorder did not reach idle in time (stopping); quitting anyway")), 1);
    const std::vector<ErrorLog::Entry> entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, QStringLiteral("quit-timeout"));
    EXPECT_EQ(entries[0].context, QStringLiteral("stopping"));
}

TEST(PrepareForQuit, StopUnderWayLogsTheWaitWithTwoDecimals) {
    AppFixture app;
    app.build();
    app.model->recorder().setState(RecordingState::stopping());
    LogCapture log("app");
    // The recorder goes idle after the first advance. The expected line reads 0.05s, two polls of
    // 0.025 s, printed with two decimals.
    runQuit(app, [&] { app.model->recorder().setState(RecordingState::idle()); });
    EXPECT_EQ(log.count(QStringLiteral("default: Recorder idle after 0.05s; quitting")), 1) << log.lines().join("\n").toStdString();
}

TEST(PrepareForQuit, WhileIdleLogsNothing) {
    AppFixture app;
    app.build();
    LogCapture log("app");
    // An idle recorder needs no polls, so the quit is awaited directly with no clock advance.
    QCoro::waitFor(app.model->prepareForQuit());
    EXPECT_TRUE(log.lines().isEmpty());
}

// A running take is stopped once and its final save done before the quit
// goes on.
TEST(PrepareForQuit, RunningTakeIsStoppedAndSaved) {
    AppFixture app;
    // One 320×240 display with id 1 and a matching screen, so a display source with that id can be
    // chosen.
    app.parts.content.setSnapshot(ShareableContentSnapshot{{ShareableDisplay{1, QRectF(0, 0, 320, 240)}}, {}, {}});
    app.parts.content.setScreens({ShareableScreen{1, QStringLiteral("Main"), QRectF(0, 0, 320, 240), 1.0}});
    AppModel& model = app.build();
    RecordingConfiguration configuration =
        model.settings().makeRecordingConfiguration(CaptureSourceSelection::display(1, QStringLiteral("Main")));
    // Camera and both audio sources are off, so the take records the screen alone.
    configuration.cameraEnabled = false;
    configuration.microphoneEnabled = false;
    configuration.systemAudioEnabled = false;
    QCoro::Task<> starting = model.startRecording(configuration);
    // The preparation waits on pool threads and the countdown on the manual clock.
    for (int i = 0; i < 2000 && !model.recorder().state().is(RecordingState::Case::recording); ++i) {
        QTest::qWait(2);
        app.parts.time.advance(kPollNs);
    }
    ASSERT_TRUE(model.recorder().state().is(RecordingState::Case::recording));
    // A copy of the package is kept so the project record can be read after the quit.
    const ProjectPackage package = *model.recorder().package();
    LogCapture log("app");
    // The stop waits on pool threads: real time passes between the polls.
    bool done = false;
    auto quit = [&]() -> QCoro::Task<> {
        QCoro::Task<> preparing = model.prepareForQuit();
        co_await preparing;
        done = true;
    };
    QCoro::Task<> quitting = quit();
    for (int poll = 0; poll < 1000 && !done; ++poll) {
        QTest::qWait(10);
        app.parts.time.advance(kPollNs);
    }
    ASSERT_TRUE(done);
    // A single "Recorder idle after" line shows that the wait ended in idle rather than in a
    // timeout.
    EXPECT_EQ(log.count(QStringLiteral("Recorder idle after")), 1);
    EXPECT_TRUE(model.recorder().state().is(RecordingState::Case::idle));
    // The quit went on only after the final save: the record is no longer
    // "recording" (this fixture's screen sends no frame, so the take is
    // saved as failed rather than ready).
    EXPECT_NE(package.loadProject().status, RecordingProject::Status::recording);
}

}  // namespace
}  // namespace rendivo::test
