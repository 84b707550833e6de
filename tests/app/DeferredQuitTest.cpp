#include "AppFixture.h"

#include "app/DeferredQuit.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace rendivo::test {
namespace {

class DeferredQuitTest : public ::testing::Test {
protected:
    DeferredQuitTest() : model(app.build()), quit(model, [this] { ++quits; }) {}

    // Lets the quit's wait run on the manual clock until it ends.
    void advanceUntilQuit() {
        for (int poll = 0; poll < 1000 && quits == 0; ++poll)
            app.parts.time.advance(RecordingShutdown::kPollIntervalNs);
    }

    AppFixture app;
    AppModel& model;
    int quits = 0;
    DeferredQuit quit;
};

TEST_F(DeferredQuitTest, EndsAtOnceBeforeTheWindowWasShownEvenDuringATake) {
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

TEST_F(DeferredQuitTest, WaitsForTheRecorderOnceAndShowsItIsWaiting) {
    quit.setWindowShown();
    model.recorder().setState(RecordingState::stopping());
    QSignalSpy waiting(&quit, &DeferredQuit::waitingChanged);
    quit.requestQuit();
    quit.requestQuit();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(quit.isWaiting());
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
    app.parts.time.advance(RecordingShutdown::kTimeLimitNs - RecordingShutdown::kPollIntervalNs);
    EXPECT_EQ(quits, 0);
    advanceUntilQuit();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace rendivo::test
