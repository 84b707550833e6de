/*
 * Tests when DeferredQuit actually ends the process after a quit request. It ends at once before
 * the window is shown or while nothing runs. While a take is stopping, it polls the recorder on
 * the fixture's manual clock up to a time limit. When exports are running, it first asks in an
 * alert. The fixture hands DeferredQuit a callback that only counts, so each test reads the count
 * instead of ending. ExportQuitTest adds an export whose cancel only counts, and ends that export
 * by hand to play out the export finishing. Termination signals, through watchSignals, take the
 * path that stops without asking.
 */
#include "AppFixture.h"

#include "app/DeferredQuit.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace rendivo::test {
namespace {

class DeferredQuitTest : public ::testing::Test {
protected:
    // Members are built in declaration order: app, then model, quits and quit. quit is declared
    // last so the model and the counter its lambda captures already exist when it is made.
    DeferredQuitTest() : model(app.build()), quit(model, [this] { ++quits; }) {}

    // Lets the quit's wait run on the manual clock until it ends.
    void advanceUntilQuit() {
        // Each step advances the manual clock by one poll interval and stops as soon as the
        // callback has run. The cap of 1000 keeps a quit that never ends from looping forever.
        for (int poll = 0; poll < 1000 && quits == 0; ++poll)
            app.parts.time.advance(RecordingShutdown::kPollIntervalNs);
    }

    AppFixture app;
    AppModel& model;
    int quits = 0;
    DeferredQuit quit;
};

TEST_F(DeferredQuitTest, EndsAtOnceBeforeTheWindowWasShownEvenDuringATake) {
    // Before setWindowShown, a request ends at once even while recording. A repeated request does
    // not call back a second time, so the count stays at 1.
    model.recorder().setState(RecordingState::recording());
    quit.requestQuit();
    EXPECT_EQ(quits, 1);
    quit.requestQuit();
    EXPECT_EQ(quits, 1);
}

TEST_F(DeferredQuitTest, EndsAtOnceWhileIdle) {
    quit.setWindowShown();
    quit.requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(quit.isWaiting());
}

// While the recorder is stopping, the first request starts one wait and the second starts nothing
// new. waitingChanged is emitted exactly twice: true when the wait starts and false when it ends.
TEST_F(DeferredQuitTest, WaitsForTheRecorderOnceAndShowsItIsWaiting) {
    quit.setWindowShown();
    model.recorder().setState(RecordingState::stopping());
    QSignalSpy waiting(&quit, &DeferredQuit::waitingChanged);
    quit.requestQuit();
    quit.requestQuit();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(quit.isWaiting());
    // Four poll intervals with the recorder still stopping must not end the wait. Only the later
    // switch to idle lets the next poll quit.
    app.parts.time.advance(RecordingShutdown::kPollIntervalNs * 4);
    EXPECT_EQ(quits, 0);
    model.recorder().setState(RecordingState::idle());
    advanceUntilQuit();
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(waiting.count(), 2);
    EXPECT_EQ(waiting[0][0].toBool(), true);
    EXPECT_EQ(waiting[1][0].toBool(), false);
}

TEST_F(DeferredQuitTest, TerminationSignalWaitsForTheRecorder) {
    quit.setWindowShown();
    ASSERT_TRUE(quit.watchSignals());
    model.recorder().setState(RecordingState::stopping());
    // The signal is not handled synchronously. qWaitFor runs the event loop until the quit shows
    // it is waiting.
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quit.isWaiting(); }));
    EXPECT_EQ(quits, 0);
    model.recorder().setState(RecordingState::idle());
    advanceUntilQuit();
    EXPECT_EQ(quits, 1);
}

TEST_F(DeferredQuitTest, StuckRecorderStillQuitsAfterTheTimeLimit) {
    quit.setWindowShown();
    model.recorder().setState(RecordingState::stopping());
    quit.requestQuit();
    // Advancing to one poll interval short of the limit leaves the quit pending. The next polls
    // pass the limit, and the quit ends although the recorder still reports stopping.
    app.parts.time.advance(RecordingShutdown::kTimeLimitNs - RecordingShutdown::kPollIntervalNs);
    EXPECT_EQ(quits, 0);
    advanceUntilQuit();
    EXPECT_EQ(quits, 1);
}

// A quit while an export runs: the export is listed as the editor lists
// it, and its cancel only counts (the test ends it by hand, as the export
// does once its unfinished file is removed).
class ExportQuitTest : public DeferredQuitTest {
protected:
    ExportQuitTest() {
        quit.setWindowShown();
        exportID = model.exports().add(QStringLiteral("/videos/Exports/Lesson.mp4"), [this] { ++cancels; });
        // Progress 0.487 must show as 48% in the alert, so the percentage is cut rather than
        // rounded up to 49.
        model.exports().setProgress(exportID, 0.487);
    }

    // Finds an open alert's button by its exact text. The result is null when there is no alert or
    // no match.
    QPushButton* button(const char* text) const {
        QMessageBox* alert = quit.exportAlert();
        if (!alert)
            return nullptr;
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == QString::fromLatin1(text))
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }

    // Removing the export stands for the export finishing once its cancel has removed the
    // unfinished file.
    void exportEnds() { model.exports().remove(exportID); }

    std::uint64_t exportID = 0;
    int cancels = 0;
};

TEST_F(ExportQuitTest, AsksNamingTheExportAndItsProgressWithContinueAsDefault) {
    quit.requestQuit();
    QMessageBox* alert = quit.exportAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("“Lesson.mp4” (48%) is still exporting."));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    QPushButton* stop = button(DeferredQuit::kStopExportAndQuit);
    QPushButton* keepGoing = button(DeferredQuit::kContinueExporting);
    ASSERT_TRUE(stop && keepGoing);
    // Continue is both the default and the escape button, so Enter or Escape keeps the export
    // running.
    EXPECT_EQ(alert->defaultButton(), keepGoing);
    EXPECT_EQ(alert->escapeButton(), keepGoing);
    // The text follows the export while the question is up.
    model.exports().setProgress(exportID, 0.5);
    EXPECT_EQ(alert->text(), QStringLiteral("“Lesson.mp4” (50%) is still exporting."));
    // A second quit brings the same question back.
    quit.requestQuit();
    // A second request returns the same alert pointer; it does not open another alert.
    EXPECT_EQ(quit.exportAlert(), alert);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(quits, 0);
}

TEST_F(ExportQuitTest, QuestionNamesEveryExport) {
    // With two exports the question gives their count and lists each name with its percentage, so
    // 0.1 shows as 10% and 1 as 100%.
    const QString text = DeferredQuit::exportQuestion(
        {RunningExports::Export{QStringLiteral("A.mp4"), 0.1}, RunningExports::Export{QStringLiteral("B.mp4"), 1}});
    EXPECT_EQ(text, QStringLiteral("2 exports are still running: “A.mp4” (10%), “B.mp4” (100%)."));
}

enum class Answer { stop, continueButton, escape };

struct AnswerCase {
    const char* name;
    Answer answer;
    bool stops;
};

class ExportQuitAnswerTest : public ExportQuitTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each answer closes the alert. Only Stop cancels, exactly once. Nothing quits while the export is
// still listed, and once it ends the quit happens only after Stop.
TEST_P(ExportQuitAnswerTest, StopQuitsOnceTheExportHasEndedAndContinueChangesNothing) {
    const AnswerCase& c = GetParam();
    quit.requestQuit();
    QMessageBox* alert = quit.exportAlert();
    ASSERT_NE(alert, nullptr);
    switch (c.answer) {
    case Answer::stop: button(DeferredQuit::kStopExportAndQuit)->click(); break;
    case Answer::continueButton: button(DeferredQuit::kContinueExporting)->click(); break;
    case Answer::escape: QTest::keyClick(alert, Qt::Key_Escape); break;
    }
    // Lets the alert finish closing before the pointer is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(quit.exportAlert(), nullptr);
    EXPECT_EQ(cancels, c.stops ? 1 : 0);
    EXPECT_EQ(quits, 0) << "nothing ends while the export still runs";
    EXPECT_FALSE(model.exports().isEmpty());

    exportEnds();
    EXPECT_EQ(quits, c.stops ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExportQuitAnswerTest,
                         ::testing::Values(AnswerCase{"StopExportAndQuit", Answer::stop, true},
                                           AnswerCase{"ContinueExporting", Answer::continueButton, false},
                                           AnswerCase{"Escape", Answer::escape, false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(ExportQuitTest, TerminationSignalStopsTheExportWithoutAskingEvenWhileAsking) {
    ASSERT_TRUE(quit.watchSignals());
    quit.requestQuit();
    ASSERT_NE(quit.exportAlert(), nullptr);
    // A signal while the alert is up closes the alert and cancels the export without an answer.
    // The quit still waits for the export to end.
    std::raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancels == 1; }));
    EXPECT_EQ(quit.exportAlert(), nullptr);
    EXPECT_EQ(quits, 0);
    exportEnds();
    EXPECT_EQ(quits, 1);
}

TEST_F(ExportQuitTest, ExportThatDoesNotStopIsGivenUpAfterTheTimeLimit) {
    quit.requestQuitWithoutAsking();
    EXPECT_EQ(cancels, 1);
    // One nanosecond short of kExportStopLimitNs nothing happens, and exactly at the limit the
    // quit goes ahead with the export still listed.
    app.parts.time.advance(DeferredQuit::kExportStopLimitNs - 1);
    EXPECT_EQ(quits, 0);
    app.parts.time.advance(1);
    EXPECT_EQ(quits, 1);
}

TEST_F(ExportQuitTest, ExportEndingWhileAskingLetsTheQuitGoAhead) {
    quit.requestQuit();
    ASSERT_NE(quit.exportAlert(), nullptr);
    // An export that ends on its own while the question is up closes the alert and quits at once.
    exportEnds();
    EXPECT_EQ(quit.exportAlert(), nullptr);
    EXPECT_EQ(quits, 1);
}

// A take and an export at once: both are stopped together, and the
// process ends once the take is saved and the export has ended.
TEST_F(ExportQuitTest, StoppingWaitsForTheTakeAndTheExportTogether) {
    model.recorder().setState(RecordingState::stopping());
    // The export is cancelled at once, but the wait continues until both the export is gone and
    // the recorder is idle; either one alone does not end it.
    quit.requestQuitWithoutAsking();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(quit.isWaiting());
    exportEnds();
    app.parts.time.advance(RecordingShutdown::kPollIntervalNs * 4);
    EXPECT_EQ(quits, 0) << "the take is still being saved";
    model.recorder().setState(RecordingState::idle());
    advanceUntilQuit();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace rendivo::test
