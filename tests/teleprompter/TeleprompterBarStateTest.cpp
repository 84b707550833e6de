// When the prompter's control bar shows, on the manual time source: the idle
// delay, its restarts and what keeps the bar up.

#include "platform/ManualTimeSource.h"
#include "teleprompter/TeleprompterBarState.h"
#include "teleprompter/TeleprompterModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace rendivo;

namespace {

// Each test wires a model and a bar state to one manual clock. It drives them through nudges,
// scrolling, hovering and editing, then advances the clock in nanoseconds, where kMs is one
// millisecond. The checks show idle() turning true 2200 ms after the latest nudge. They also show
// the bar hiding only when it is idle while the model scrolls, with the pointer outside and no
// editing under way.
constexpr std::int64_t kMs = 1'000'000;

// Members are built in order, so the clock exists before the model and the bar state that use it,
// and the bar state is destroyed first.
struct BarStateFixture : ::testing::Test {
    ManualTimeSource time;
    TeleprompterModel model{TeleprompterScript{}, time};
    TeleprompterBarState state{model, time};
};

TEST_F(BarStateFixture, StaysVisibleWhileStoppedEvenWhenIdle) {
    state.nudgeIdle();
    time.advance(5000 * kMs);
    EXPECT_TRUE(state.idle());
    EXPECT_TRUE(state.controlsVisible());
}

TEST_F(BarStateFixture, HidesTwoPointTwoSecondsAfterScrollingStarts) {
    state.nudgeIdle();
    time.advance(3000 * kMs);
    model.startScrolling();  // a change of isScrolling nudges
    EXPECT_FALSE(state.idle());
    time.advance(2199 * kMs);
    EXPECT_TRUE(state.controlsVisible());
    // Created only now, so its count covers only the hide at the 2200 ms mark.
    QSignalSpy changes(&state, &TeleprompterBarState::controlsVisibleChanged);
    time.advance(1 * kMs);
    EXPECT_FALSE(state.controlsVisible());
    EXPECT_EQ(changes.count(), 1);
    // Stopping shows the bar at once, although the idle delay has run.
    model.stopScrolling();
    EXPECT_TRUE(state.controlsVisible());
}

TEST_F(BarStateFixture, ALaterNudgeCancelsTheEarlierDelay) {
    model.startScrolling();
    time.advance(2000 * kMs);
    state.nudgeIdle();
    time.advance(2199 * kMs);  // 4.199 s after the first nudge
    EXPECT_FALSE(state.idle());
    time.advance(1 * kMs);
    EXPECT_TRUE(state.idle());
    EXPECT_FALSE(state.controlsVisible());
}

TEST_F(BarStateFixture, HoveringShowsAtOnceAndLeavingHidesWhenTheDelayHasRun) {
    model.startScrolling();
    time.advance(3000 * kMs);
    ASSERT_FALSE(state.controlsVisible());

    state.pointerEntered();
    EXPECT_TRUE(state.hovering());
    EXPECT_TRUE(state.controlsVisible());
    time.advance(1000 * kMs);
    state.pointerLeft();  // 1 s after the entry: still within the delay
    EXPECT_TRUE(state.controlsVisible());
    time.advance(1200 * kMs);
    // Hidden 2200 ms after the entry, so leaving did not restart the delay.
    EXPECT_FALSE(state.controlsVisible());

    state.pointerEntered();
    time.advance(2500 * kMs);
    EXPECT_TRUE(state.controlsVisible());  // idle, but hovering
    state.pointerLeft();
    EXPECT_FALSE(state.controlsVisible());
}

TEST_F(BarStateFixture, EditingKeepsTheBarUp) {
    model.startScrolling();
    model.setIsEditing(true);
    time.advance(5000 * kMs);
    EXPECT_TRUE(state.idle());
    EXPECT_TRUE(state.controlsVisible());
    model.setIsEditing(false);
    EXPECT_FALSE(state.controlsVisible());
}

TEST(TeleprompterBarState, DestroyedWhileTheDelayRunsLeavesNothingPending) {
    ManualTimeSource time;
    TeleprompterModel model{TeleprompterScript{}, time};
    {
        TeleprompterBarState state{model, time};
        state.nudgeIdle();
    }
    // This is well past the 2200 ms delay, so a timer left by the destroyed state would have
    // fired.
    time.advance(5000 * kMs);
    EXPECT_EQ(time.pendingTimers(), 0);
}

}  // namespace
