// The prompter model on the manual time source. Layout reports come from a
// small stand-in of the prompt column: a top inset of 0.3 × H, then the rows
// one row spacing apart, then a row spacing and a bottom inset of 0.7 × H,
// with frames in the column's own coordinates and the content height being
// the column's height less H.

#include "platform/ManualTimeSource.h"
#include "support/NonFiniteValues.h"
#include "teleprompter/TeleprompterModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

using rendivo::test::kNaN;
// Each test builds a TeleprompterModel on a manual clock and checks one part of it: the end limit
// and clamping of the scroll offset, timed scrolling, cues firing as their rows reach the reading
// line, takes resumed at a stored offset, font steps and change signals. Layout passes come from
// layOut. report hands that layout to the model as the view would: heights first, then every frame
// followed by checkCues. Timed scrolling is driven by advancing the clock by kTickIntervalNs. The
// tick loops give up after a cap, so a model that never stops fails instead of hanging. CueLog
// gathers reported cue ids through the PrompterModel callback.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Nanoseconds in one second, the unit the clock and kTickIntervalNs use.
constexpr std::int64_t kSecondNs = 1'000'000'000;

// Blocks: 0 speech, 1 cue id 0, 2 speech, 3 cue id 1, 4 speech, 5 cue id 2, 6 speech.
const QString kThreeCues =
    QStringLiteral("Welcome. [CHAPTER: Start] The numbers first. [ZOOM] Then the chart. [CAMERA] Thanks.");

// Sets only the text, font size and stored offset; lastScrollOffset is where a new model starts
// before its first scroll clamps it.
TeleprompterScript scriptWith(const QString& text, double fontSize = 30, double lastScrollOffset = 0) {
    TeleprompterScript script;
    script.text = text;
    script.fontSize = fontSize;
    script.lastScrollOffset = lastScrollOffset;
    return script;
}

// A layout result: the frame of each block by index, and the content height that goes with those
// frames.
struct Column {
    TeleprompterModel::BlockFrames frames;
    double contentHeight = 0;
};

// Lays rows of the given heights out as the prompt column does.
Column layOut(const std::vector<double>& rowHeights, double viewportHeight, double fontSize) {
    // At font size 30 the spacing is 16.5, the figure the end limits below subtract.
    const double spacing = kRowSpacingFactor * fontSize;
    Column column;
    // The first row starts one spacing below the top inset; with H 500 and font 30 that is 150 +
    // 16.5 = 166.5.
    double y = 0.3 * viewportHeight + spacing;
    // Rows are placed in block order, each at x 22 with width 576, and one spacing follows every
    // row.
    for (std::size_t index = 0; index < rowHeights.size(); ++index) {
        column.frames[static_cast<int>(index)] = QRectF(22, y, 576, rowHeights[index]);
        y += rowHeights[index] + spacing;
    }
    // After the loop, y is the last row's bottom plus one spacing. Adding the bottom inset and
    // taking away H gives the content height, never below zero. For rows 516.5 and 40 at H 500, y
    // = 756, so 756 + 350 − 500 = 606.
    column.contentHeight = std::max(y + 0.7 * viewportHeight - viewportHeight, 0.0);
    return column;
}

// What the view does after a layout pass: heights, then each frame followed
// by a check.
void report(TeleprompterModel& model, const Column& column, double viewportHeight) {
    // Heights go in before any frame, so each checkCues below already sees this pass's viewport
    // and end limit.
    model.setViewportHeight(viewportHeight);
    model.setContentHeight(column.contentHeight);
    for (const auto& [index, frame] : column.frames) {
        model.setBlockFrame(index, frame);
        model.checkCues();
    }
}

// Collects the ids of the cues the model reports.
struct CueLog {
    std::vector<int> ids;
    void attach(PrompterModel& model) {
        // The callback captures this log, so the log must still exist whenever the model can
        // report a cue.
        model.setOnCueReached([this](const ScriptCue& cue) { ids.push_back(cue.id); });
    }
};

// Runs the timer until scrolling stops; the number of ticks it took, or -1.
int tickUntilStopped(ManualTimeSource& time, const TeleprompterModel& model, int maxTicks = 100'000) {
    // The check comes before each tick, so 0 means scrolling had already stopped; callers that
    // expect a positive count prove at least one tick ran.
    for (int ticks = 0; ticks < maxTicks; ++ticks) {
        if (!model.isScrolling())
            return ticks;
        time.advance(TeleprompterModel::kTickIntervalNs);
    }
    return -1;
}

// Advances the timer until `done` holds; false when it never did.
template <typename Done>
bool tickUntil(ManualTimeSource& time, Done done, int maxTicks = 100'000) {
    for (int ticks = 0; ticks < maxTicks; ++ticks) {
        if (done())
            return true;
        time.advance(TeleprompterModel::kTickIntervalNs);
    }
    // One last check, so a condition met by the final tick still counts.
    return done();
}

// --- End limit and clamping ---------------------------------------------

struct EndLimitCase {
    std::string_view name;
    double contentHeight;
    double viewportHeight;
    double expectedEndLimit;
};

// The end limit is the content height less one row spacing (0.55 × font size), never below zero;
// the viewport height plays no part. At font 30: 1000 − 16.5 = 983.5 and 150 − 16.5 = 133.5. An
// empty script gives 16.5 − 16.5 = 0, and zero or NaN content also gives 0.
const EndLimitCase kEndLimitCases[] = {
    {"TallTextNoViewport", 1000, 0, 983.5},
    {"TallTextSmallViewport", 1000, 500, 983.5},
    {"TallTextViewportTallerThanText", 1000, 2000, 983.5},
    {"ShortText", 150, 500, 133.5},
    {"EmptyScriptOnlyOneSpacing", 16.5, 440, 0},
    {"Unmeasured", 0, 0, 0},
    {"NotANumber", kNaN, 500, 0},
};

class TeleprompterEndLimit : public testing::TestWithParam<EndLimitCase> {};

TEST_P(TeleprompterEndLimit, LetsTheLastRowReachTheReadingLine) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);
    model.setViewportHeight(GetParam().viewportHeight);
    model.setContentHeight(GetParam().contentHeight);
    EXPECT_DOUBLE_EQ(model.endLimit(), GetParam().expectedEndLimit);

    // Far past any end limit, so the offset lands on the limit itself, or stays at 0 when the
    // limit is 0.
    model.scroll(5000);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), GetParam().expectedEndLimit);
    // Progress is the offset over the end limit, and it reads 0 when the limit is 0.
    EXPECT_DOUBLE_EQ(model.progress(), GetParam().expectedEndLimit > 0 ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterEndLimit, testing::ValuesIn(kEndLimitCases),
                         [](const testing::TestParamInfo<EndLimitCase>& info) { return std::string(info.param.name); });

struct ScrollCase {
    std::string_view name;
    double storedOffset;  // where the model starts
    double amount;
    double expectedOffset;
    double expectedProgress;
};

// Content height 1000 at font size 30: the end limit is 983.5.
const ScrollCase kScrollCases[] = {
    {"FarForwardStopsAtTheEndLimit", 0, 5000, 983.5, 1},
    {"BackPastTheBeginningStopsAtZero", 20, -50, 0, 0},
    {"NotANumberLandsAtZero", 300, kNaN, 0, 0},
    {"InfinityStopsAtTheEndLimit", 300, kInfinity, 983.5, 1},
    {"MinusInfinityStopsAtZero", 300, -kInfinity, 0, 0},
    {"StoredOffsetBeyondTheEndIsClampedByTheFirstScroll", 5000, 0, 983.5, 1},
    {"StoredNegativeOffsetIsClampedByTheFirstScroll", -100, 10, 0, 0},
    {"PlainStep", 100, 96.7, 196.7, 0.2},
};

class TeleprompterScroll : public testing::TestWithParam<ScrollCase> {};

TEST_P(TeleprompterScroll, ClampsToTheText) {
    ManualTimeSource time;
    // The stored offset lets a case start out of range (5000 or −100), which only the scroll
    // brings back.
    TeleprompterModel model(scriptWith(kThreeCues, 30, GetParam().storedOffset), time);
    model.setViewportHeight(500);
    model.setContentHeight(1000);
    // One scroll clamps the stored offset plus the step into [0, 983.5]. For example, 100 + 96.7 =
    // 196.7, giving progress 196.7 / 983.5 = 0.2. NaN lands at 0, and the two infinities land at
    // the two ends.
    model.scroll(GetParam().amount);
    EXPECT_NEAR(model.scrollOffset(), GetParam().expectedOffset, 1e-9);
    EXPECT_NEAR(model.progress(), GetParam().expectedProgress, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterScroll, testing::ValuesIn(kScrollCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST(TeleprompterClamp, LayoutReportsNeverMoveTheOffsetTheNextScrollDoes) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);
    model.setViewportHeight(500);
    model.setContentHeight(1000);
    model.scroll(500);
    // Created after the first scroll, so it counts only signals from the layout writes below.
    QSignalSpy offsetChanges(&model, &TeleprompterModel::scrollOffsetChanged);

    // The end limit drops to 100 − 16.5 = 83.5, but layout writes leave the offset at 500 and send
    // no offset signal.
    model.setContentHeight(100);
    model.setViewportHeight(200);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), 500);
    EXPECT_EQ(offsetChanges.count(), 0);
    EXPECT_DOUBLE_EQ(model.progress(), 1);  // at most 1, also beyond the end

    // A zero step still clamps, which brings the offset down to the new limit.
    model.scroll(0);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), 83.5);
}

TEST(TeleprompterClamp, StoredOffsetShowsUntilTheFirstScrollAndProgressIsNotBoundedBelow) {
    ManualTimeSource time;
    // Stored beyond the end, the offset still shows 5000 after both layout writes; only a scroll
    // would clamp it.
    TeleprompterModel ahead(scriptWith(kThreeCues, 30, 5000), time);
    ahead.setContentHeight(1000);
    ahead.setViewportHeight(500);
    EXPECT_DOUBLE_EQ(ahead.scrollOffset(), 5000);

    // −98.35 is a tenth of the 983.5 end limit, so progress reads −0.1; a stored offset is not
    // clamped from below until a scroll.
    TeleprompterModel behind(scriptWith(kThreeCues, 30, -98.35), time);
    behind.setContentHeight(1000);
    EXPECT_NEAR(behind.progress(), -0.1, 1e-12);
}

// --- Automatic scrolling -------------------------------------------------

TEST(TeleprompterTick, MovesByFontSizeSpeedAndTheTimeSinceThePreviousTick) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);  // font 30, speed 0.9: 37.8 points a second
    model.setViewportHeight(500);
    // Content of 100 000 keeps the end limit far away, so no step below is clamped.
    model.setContentHeight(100'000);

    // Never started: no previous tick, so 1/60 s.
    model.tick();
    // 0.63 is 37.8 / 60, one sixtieth of a second at that speed.
    EXPECT_NEAR(model.scrollOffset(), 0.63, 1e-9);

    // Half a second late: one step of 18.9, not bounded.
    time.advance(kSecondNs / 2);
    // Called directly, tick measures from the previous tick rather than from any start.
    model.tick();
    // The step follows the measured half second, 37.8 / 2 = 18.9, with no cap on a late tick.
    EXPECT_NEAR(model.scrollOffset(), 0.63 + 18.9, 1e-9);

    // A second passes stopped; the first tick after the start counts from
    // the start, not from the last tick.
    time.advance(kSecondNs);
    // Starting resets the reference time, so the idle second before it adds nothing.
    model.startScrolling();
    EXPECT_TRUE(model.isScrolling());
    // One timer interval after the start, the timer's own tick adds 37.8 / 60 again.
    time.advance(TeleprompterModel::kTickIntervalNs);
    EXPECT_NEAR(model.scrollOffset(), 0.63 + 18.9 + 0.63, 1e-6);

    // Starting again while running makes no second timer.
    model.startScrolling();
    EXPECT_EQ(time.pendingTimers(), 1);
    time.advance(TeleprompterModel::kTickIntervalNs);
    EXPECT_NEAR(model.scrollOffset(), 0.63 + 18.9 + 2 * 0.63, 1e-6);

    model.stopScrolling();
    EXPECT_FALSE(model.isScrolling());
    // Stopping cancels the timer, so the clock time that follows moves nothing.
    EXPECT_EQ(time.pendingTimers(), 0);
    const double stoppedAt = model.scrollOffset();
    time.advance(kSecondNs);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), stoppedAt);
}

TEST(TeleprompterTick, StopsAtTheEndLimitAndLeavesNoTimer) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);
    model.setViewportHeight(500);
    model.setContentHeight(150);  // end limit 133.5
    // Created before the start, so it sees both changes of isScrolling.
    QSignalSpy scrolling(&model, &TeleprompterModel::isScrollingChanged);

    model.startScrolling();
    // At 37.8 points a second the 133.5 limit takes about 212 ticks; the last one lands exactly on
    // the limit and ends the run.
    EXPECT_GT(tickUntilStopped(time, model), 0);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), 133.5);
    EXPECT_DOUBLE_EQ(model.progress(), 1);
    EXPECT_FALSE(model.isScrolling());
    EXPECT_EQ(time.pendingTimers(), 0);
    // Two changes: true on the start, and false when the end limit stops the run.
    EXPECT_EQ(scrolling.count(), 2);
}

TEST(TeleprompterTick, AnEmptyScriptNeverStopsByItself) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(QString()), time);
    model.setViewportHeight(440);
    model.setContentHeight(16.5);  // the column's one spacing at font size 30

    model.startScrolling();
    time.advance(10 * kSecondNs);
    // With an end limit of 0 the offset never moves, yet the run neither stops nor drops its
    // timer.
    EXPECT_TRUE(model.isScrolling());
    EXPECT_EQ(time.pendingTimers(), 1);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), 0);
    EXPECT_DOUBLE_EQ(model.progress(), 0);
}

TEST(TeleprompterTick, AModelDestroyedWhileScrollingHearsNothingMore) {
    ManualTimeSource time;
    // Held in a unique_ptr so the test can destroy the model mid-run and then keep advancing the
    // clock.
    auto model = std::make_unique<TeleprompterModel>(scriptWith(kThreeCues), time);
    model->setViewportHeight(500);
    model->setContentHeight(1000);
    CueLog cues;
    // The log outlives the model, so any late callback would still show up in it.
    cues.attach(*model);
    model->startScrolling();
    time.advance(TeleprompterModel::kTickIntervalNs);

    // Destroying the model withdraws its timer, so no tick reaches freed memory or the cue
    // callback.
    model.reset();
    EXPECT_EQ(time.pendingTimers(), 0);
    time.advance(10 * kSecondNs);  // would touch freed memory under ASan
    EXPECT_TRUE(cues.ids.empty());
}

// --- Cues at the reading line --------------------------------------------

struct RunCase {
    std::string_view name;
    QString text;
    std::vector<double> rowHeights;  // one per block
    double viewportHeight;
    double fontSize;
    double expectedContentHeight;
    double expectedStop;
    std::vector<int> expectedCues;
};

// Each stop is the content height less one spacing, which puts the last row's bottom on the
// reading line at offset + 0.3 × H. For the first case, 589.5 + 150 = 739.5, the bottom of the
// 40-high cue row.
const RunCase kRunCases[] = {
    // One speech row of two paragraphs, 200 and 300 high with a row spacing
    // between them, then a 40-high cue row whose top lies at 699.5. An end
    // limit of content height − 0.4 × H (406) would stop with the cue 143.5
    // short of the line.
    {"CueAtTheEndOfTheText", QStringLiteral("Welcome to the tour. [CAMERA]"), {516.5, 40}, 500, 30, 606, 589.5, {0}},
    // A short script: shorter than 0.4 × H, yet every cue reaches the line.
    {"ShortScriptFiresEveryCue", QStringLiteral("Hi. [CHAPTER: Intro] Let us start. [ZOOM]"), {40, 30, 40, 30}, 440,
     30, 222.5, 206, {0, 1}},
    {"ThreeCuesInOrder", kThreeCues, {120, 30, 300, 30, 80, 30, 60}, 440, 24, 755.6, 742.4, {0, 1, 2}},
};

class TeleprompterRun : public testing::TestWithParam<RunCase> {};

TEST_P(TeleprompterRun, ScrollsToTheEndFiringEachCueOnce) {
    const RunCase& run = GetParam();
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(run.text, run.fontSize), time);
    // The row heights must match the parsed blocks one to one, or frames would be given to the
    // wrong blocks.
    ASSERT_EQ(model.blocks().size(), run.rowHeights.size());
    // Laid out at the case's H and font size; the content-height check pins the layout that the
    // figures below rely on.
    const Column column = layOut(run.rowHeights, run.viewportHeight, run.fontSize);
    EXPECT_NEAR(column.contentHeight, run.expectedContentHeight, 1e-9);
    CueLog cues;
    cues.attach(model);
    report(model, column, run.viewportHeight);
    EXPECT_TRUE(cues.ids.empty());  // a fresh take starts one spacing above its first row

    model.startScrolling();
    EXPECT_GT(tickUntilStopped(time, model), 0);
    // At font 24 the spacing is 13.2, so ThreeCuesInOrder stops at 755.6 − 13.2 = 742.4.
    EXPECT_NEAR(model.scrollOffset(), run.expectedStop, 1e-9);
    EXPECT_EQ(cues.ids, run.expectedCues);
    // Reaching the end limit also withdraws the timer.
    EXPECT_EQ(time.pendingTimers(), 0);
    // The bottom of the last row lies on the reading line.
    const QRectF last = column.frames.rbegin()->second;
    EXPECT_NEAR(model.readingLine(), last.bottom(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterRun, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(TeleprompterCues, TheFirstCaseHasTheCueWhereTheLayoutPutsIt) {
    const Column column = layOut({516.5, 40}, 500, 30);
    // 166.5 + 516.5 + 16.5 = 699.5: the first row's top, plus its height, plus one spacing.
    EXPECT_DOUBLE_EQ(column.frames.at(1).top(), 699.5);
}

TEST(TeleprompterCues, NoViewportNoCueAtAnyOffset) {
    // Zero, negative and NaN viewport heights all keep cues from firing, whatever offset the
    // scrolls reach.
    for (const double viewportHeight : {0.0, -1.0, kNaN}) {
        ManualTimeSource time;
        TeleprompterModel model(scriptWith(kThreeCues), time);
        CueLog cues;
        cues.attach(model);
        // Laid out for H 440, so frames exist even though the reported viewport is unusable.
        const Column column = layOut({120, 30, 300, 30, 80, 30, 60}, 440, 30);
        report(model, column, viewportHeight);
        for (const double amount : {0.0, 200.0, 400.0, 5000.0}) {
            model.scroll(amount);
            model.checkCues();
        }
        EXPECT_TRUE(cues.ids.empty()) << "viewport " << viewportHeight;
        EXPECT_TRUE(model.reachedCues().empty());
        // No cue is marked either, so the highlight stays empty.
        EXPECT_FALSE(model.highlightedCueIndex());
    }
}

struct LineCase {
    std::string_view name;
    double frameTop;
    bool fires;
};

// Viewport 500 at offset 0: the reading line lies at 150.
const LineCase kLineCases[] = {
    {"TopOnTheLine", 150, true},
    {"TopAbove", 20, true},
    {"TopJustBelow", 150.01, false},
};

class TeleprompterReadingLine : public testing::TestWithParam<LineCase> {};

TEST_P(TeleprompterReadingLine, FiresWhenTheTopReachesTheLine) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(QStringLiteral("[CAMERA]")), time);
    CueLog cues;
    cues.attach(model);
    model.setViewportHeight(500);
    // Only this frame and the viewport decide whether the lone cue fires; no content height is
    // set, and the cue fires while its top ≤ 150.
    model.setBlockFrame(0, QRectF(0, GetParam().frameTop, 100, 40));
    model.checkCues();
    EXPECT_EQ(cues.ids.size(), GetParam().fires ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterReadingLine, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

class TeleprompterCueFixture : public testing::Test {
protected:
    // Attaching before the report means a cue fired during the layout pass would show in the log.
    void SetUp() override {
        cues.attach(model);
        // H 500 at font 30 puts the cue rows' tops at 303, 666 and 809, and gives content height
        // 782 and end limit 765.5.
        column = layOut({120, 30, 300, 30, 80, 30, 60}, 500, 30);
        report(model, column, 500);
    }

    // Scrolls until the top of `blockIndex` lies exactly on the line.
    void scrollCueToTheLine(int blockIndex) {
        // Scrolls by the distance from the line to the row's top; block 1 at offset 0 needs 303 −
        // 150 = 153. A scroll also runs the cue check.
        model.scroll(column.frames.at(blockIndex).top() - model.readingLine());
    }

    ManualTimeSource time;
    TeleprompterModel model{scriptWith(kThreeCues), time};
    CueLog cues;
    Column column;
};

TEST_F(TeleprompterCueFixture, ACueFiresOnceUntilReset) {
    scrollCueToTheLine(1);
    EXPECT_EQ(cues.ids, std::vector<int>{0});
    EXPECT_EQ(model.reachedCues(), TeleprompterModel::BlockIndexSet{1});
    // The highlight is a block index (1 here), while the callback received cue id 0.
    EXPECT_EQ(model.highlightedCueIndex(), 1);

    // The offset drops to 53, so the line at 203 lies above block 1's top; the cue stays marked,
    // so returning fires nothing.
    model.scroll(-100);  // below the line again
    model.scroll(100);
    model.checkCues();
    EXPECT_EQ(cues.ids, std::vector<int>{0});

    QSignalSpy reached(&model, &TeleprompterModel::reachedCuesChanged);
    QSignalSpy highlight(&model, &TeleprompterModel::highlightedCueIndexChanged);
    model.reset();
    EXPECT_DOUBLE_EQ(model.scrollOffset(), 0);
    EXPECT_TRUE(model.reachedCues().empty());
    EXPECT_FALSE(model.highlightedCueIndex());
    EXPECT_EQ(reached.count(), 1);
    EXPECT_EQ(highlight.count(), 1);
    EXPECT_EQ(cues.ids, std::vector<int>{0});  // reset examines nothing

    // After the reset, the same cue fires again when it reaches the line.
    scrollCueToTheLine(1);
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 0}));
}

TEST_F(TeleprompterCueFixture, OneJumpFiresEveryPassedCueInBlockOrder) {
    // Records the highlight each callback sees, to show when it is updated relative to the call.
    std::vector<std::optional<int>> highlightSeenByCallback;
    // Replaces the CueLog callback, so this one must log the ids itself.
    model.setOnCueReached([&](const ScriptCue& cue) {
        cues.ids.push_back(cue.id);
        highlightSeenByCallback.push_back(model.highlightedCueIndex());
    });
    // One scroll of 809 − 150 = 659 passes all three cue rows at once.
    scrollCueToTheLine(5);
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1, 2}));
    // Each cue is reached and highlighted before its callback runs.
    EXPECT_EQ(highlightSeenByCallback, (std::vector<std::optional<int>>{1, 3, 5}));
    EXPECT_EQ(model.highlightedCueIndex(), 5);
    EXPECT_EQ(model.reachedCues(), (TeleprompterModel::BlockIndexSet{1, 3, 5}));
}

TEST_F(TeleprompterCueFixture, ACueWithoutAFrameNeverFires) {
    // Replaces the whole frame map, leaving block 3 (cue id 1) without a frame.
    model.setBlockFrames({{1, column.frames.at(1)}, {5, column.frames.at(5)}});
    // Clamped at 765.5; the line at 915.5 lies below the tops of both framed cues.
    model.scroll(5000);
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 2}));
    EXPECT_EQ(model.highlightedCueIndex(), 5);
}

TEST_F(TeleprompterCueFixture, ACheckWalksTheBlocksItStartedWithWhenACallbackChangesTheText) {
    // Rewrites the text from inside the first cue's callback, while the check is still walking the
    // blocks.
    model.setOnCueReached([&](const ScriptCue& cue) {
        cues.ids.push_back(cue.id);
        if (cue.id == 0)
            model.editScript([](TeleprompterScript& script) { script.text = QStringLiteral("Gone."); });
    });
    // The check started with the seven old blocks. Cue 0 at block 1 cuts the text to one block,
    // yet the walk goes on to block 3 and fires cue id 1.
    scrollCueToTheLine(3);
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1}));
    EXPECT_EQ(model.blocks().size(), 1u);
    // The new text emptied the reached cues before the later cue of the old
    // list was reached.
    EXPECT_EQ(model.reachedCues(), TeleprompterModel::BlockIndexSet{3});
    // The highlight stays on block 3, although the new text has a single block.
    EXPECT_EQ(model.highlightedCueIndex(), 3);
}

TEST_F(TeleprompterCueFixture, ACallbackMayResetTheModelMidTick) {
    model.setOnCueReached([&](const ScriptCue& cue) {
        cues.ids.push_back(cue.id);
        // Runs inside the tick that reached the cue; the checks below show this also stops
        // scrolling and drops the timer.
        model.reset();
    });
    model.startScrolling();
    // Ticks until the first cue, reached at offset 153, fires and resets the model.
    ASSERT_TRUE(tickUntil(time, [&] { return !cues.ids.empty(); }));
    EXPECT_FALSE(model.isScrolling());
    EXPECT_EQ(time.pendingTimers(), 0);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), 0);
}

TEST_F(TeleprompterCueFixture, EditingTheTextForgetsReachedCuesButKeepsTheRest) {
    scrollCueToTheLine(3);
    ASSERT_EQ(cues.ids, (std::vector<int>{0, 1}));
    const double offset = model.scrollOffset();
    // Created after the scroll, so it counts only the reparse of the edited text.
    QSignalSpy blocks(&model, &TeleprompterModel::blocksChanged);

    TeleprompterScript edited = model.script();
    edited.text.replace(QStringLiteral("Welcome."), QStringLiteral("Hello."));
    // Only block 0's words change, so the same seven blocks come back.
    model.setScript(edited);
    EXPECT_EQ(blocks.count(), 1);
    EXPECT_TRUE(model.reachedCues().empty());
    EXPECT_EQ(model.highlightedCueIndex(), 3);
    EXPECT_EQ(model.blockFrames(), column.frames);
    EXPECT_DOUBLE_EQ(model.scrollOffset(), offset);

    model.checkCues();  // the view's next frame report
    // The frames were kept and the line has not moved, so both cue rows above it fire again.
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(TeleprompterCueFixture, ChangingOnlyTheFontSizeKeepsReachedCuesAndParsesNothing) {
    scrollCueToTheLine(3);
    QSignalSpy blocks(&model, &TeleprompterModel::blocksChanged);
    QSignalSpy reached(&model, &TeleprompterModel::reachedCuesChanged);
    // Font 30 becomes 32, while the reported frames stay as they were.
    model.increaseFontSize();
    EXPECT_EQ(blocks.count(), 0);
    EXPECT_EQ(reached.count(), 0);
    EXPECT_EQ(model.reachedCues(), (TeleprompterModel::BlockIndexSet{1, 3}));
    EXPECT_EQ(model.highlightedCueIndex(), 3);
    EXPECT_EQ(model.blockFrames(), column.frames);
    // The offset is still 516, so the line at 666 lies above block 5's top at 809, and this check
    // reports nothing new.
    model.checkCues();
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1}));
}

// --- A take resumed at the previous take's offset -------------------------

class TeleprompterResumed : public testing::Test {
protected:
    // Rows of kThreeCues at H 500 and font size 30: the cue tops lie at
    // 303, 666 and 809, the line at offset + 150. Offset 600 puts the
    // first two cues above the line and the third below it.
    static constexpr double kResumeOffset = 600;

    // Each model starts at storedOffset and reports into the shared log, on the shared clock.
    std::unique_ptr<TeleprompterModel> make(double storedOffset) {
        auto model = std::make_unique<TeleprompterModel>(scriptWith(kThreeCues, 30, storedOffset), time);
        cues.attach(*model);
        return model;
    }

    ManualTimeSource time;
    CueLog cues;
    // kThreeCues rows laid out at H 500 and font 30, shared by every model a test makes.
    const Column column = layOut({120, 30, 300, 30, 80, 30, 60}, 500, 30);
};

TEST_F(TeleprompterResumed, CuesAboveTheLineAreMarkedButNotReported) {
    auto model = make(kResumeOffset);
    report(*model, column, 500);
    EXPECT_TRUE(cues.ids.empty());
    EXPECT_EQ(model->reachedCues(), (TeleprompterModel::BlockIndexSet{1, 3}));
    EXPECT_EQ(model->highlightedCueIndex(), 3);

    // Scrolling on reports the cue further down when it reaches the line.
    model->startScrolling();
    time.advance(TeleprompterModel::kTickIntervalNs);
    // The first tick moves 0.63, far short of the 659 the third cue needs.
    EXPECT_TRUE(cues.ids.empty());
    // Ticks on until the line, at offset + 150, reaches the top at 809.
    ASSERT_TRUE(tickUntil(time, [&] { return !cues.ids.empty(); }));
    EXPECT_EQ(cues.ids, std::vector<int>{2});
    EXPECT_EQ(model->highlightedCueIndex(), 5);
}

TEST_F(TeleprompterResumed, FarBeyondTheEndNothingFiresAndTheHighlightEndsOnTheLastCue) {
    // Offset 5000 puts the line at 5150, below every row, so all three cues are marked silently.
    auto model = make(5000);
    report(*model, column, 500);
    EXPECT_DOUBLE_EQ(model->scrollOffset(), 5000);
    EXPECT_TRUE(cues.ids.empty());
    EXPECT_EQ(model->highlightedCueIndex(), 5);
    // The scroll clamps to 765.5, and cues already marked stay silent.
    model->scroll(0);
    EXPECT_DOUBLE_EQ(model->scrollOffset(), model->endLimit());
    EXPECT_TRUE(cues.ids.empty());
}

TEST_F(TeleprompterResumed, AFreshTakeReportsEveryCueAsItReachesTheLine) {
    auto model = make(0);
    report(*model, column, 500);
    // From offset 0 no row lies above the line, so each cue is reported as the run passes it.
    EXPECT_TRUE(cues.ids.empty());
    model->startScrolling();
    tickUntilStopped(time, *model);
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1, 2}));
}

TEST_F(TeleprompterResumed, ATextChangeOrAResetEndsIt) {
    auto edited = make(kResumeOffset);
    report(*edited, column, 500);
    // A text change ends the silent marking, so the next check reports the two cues above the
    // line.
    edited->editScript([](TeleprompterScript& script) { script.text.append(QStringLiteral(" Bye.")); });
    edited->checkCues();
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1}));

    cues.ids.clear();
    auto reset = make(kResumeOffset);
    report(*reset, column, 500);
    // A reset returns to 0 and also ends the silent marking; scrolling on to block 3 then reports
    // both cues.
    reset->reset();
    reset->scroll(column.frames.at(3).top() - reset->readingLine());
    EXPECT_EQ(cues.ids, (std::vector<int>{0, 1}));
}

// --- Font steps and notifications ----------------------------------------

struct FontStepCase {
    std::string_view name;
    double stored;
    bool increase;
    double expected;
};

// Sizes step by 2 within 18 to 64, and a step clamps only at the bound it moves toward. Increasing
// from 70 lands on 64 and decreasing from 10 jumps to 18. Decreasing from 70 gives 68 and
// increasing from 10 gives 12.
const FontStepCase kFontStepCases[] = {
    {"IncreaseAtTheTop", 64, true, 64},     {"DecreaseAtTheBottom", 18, false, 18},
    {"DecreaseFromAbove", 70, false, 68},   {"IncreaseFromAbove", 70, true, 64},
    {"IncreaseFromBelow", 10, true, 12},    {"DecreaseFromBelow", 10, false, 18},
    {"IncreaseInRange", 30, true, 32},      {"DecreaseInRange", 30, false, 28},
};

class TeleprompterFontStep : public testing::TestWithParam<FontStepCase> {};

TEST_P(TeleprompterFontStep, AppliesOnlyTheBoundOfItsDirectionAndAnnouncesOnce) {
    ManualTimeSource time;
    // Built straight from the stored size, which may lie outside the step range.
    TeleprompterModel model(scriptWith(kThreeCues, GetParam().stored), time);
    QSignalSpy script(&model, &TeleprompterModel::scriptChanged);
    QSignalSpy blocks(&model, &TeleprompterModel::blocksChanged);
    if (GetParam().increase)
        model.increaseFontSize();
    else
        model.decreaseFontSize();
    EXPECT_DOUBLE_EQ(model.script().fontSize, GetParam().expected);
    // One scriptChanged per step, even when the size already sits at the bound and does not
    // change.
    EXPECT_EQ(script.count(), 1);
    // A font step never reparses the text.
    EXPECT_EQ(blocks.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterFontStep, testing::ValuesIn(kFontStepCases),
                         [](const testing::TestParamInfo<FontStepCase>& info) { return std::string(info.param.name); });

TEST(TeleprompterNotifications, EqualWholeWritesAreSilentInPlaceWritesAlwaysAnnounce) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);
    QSignalSpy script(&model, &TeleprompterModel::scriptChanged);
    QSignalSpy frames(&model, &TeleprompterModel::blockFramesChanged);
    QSignalSpy viewport(&model, &TeleprompterModel::viewportHeightChanged);
    QSignalSpy content(&model, &TeleprompterModel::contentHeightChanged);
    QSignalSpy editing(&model, &TeleprompterModel::isEditingChanged);

    // Writing an equal script is silent, while editScript announces even when the edit changes
    // nothing.
    model.setScript(model.script());
    EXPECT_EQ(script.count(), 0);
    const double width = model.script().width;
    model.editScript([width](TeleprompterScript& s) { s.width = width; });
    EXPECT_EQ(script.count(), 1);

    const QRectF frame(0, 100, 50, 20);
    model.setBlockFrame(1, frame);
    model.setBlockFrame(1, frame);
    // setBlockFrame announces every write, even of the same frame, while setBlockFrames with an
    // equal map stays silent.
    EXPECT_EQ(frames.count(), 2);
    model.setBlockFrames(model.blockFrames());
    EXPECT_EQ(frames.count(), 2);

    // These equal the starting values, so none of them announces.
    model.setViewportHeight(0);
    model.setContentHeight(0);
    model.setIsEditing(false);
    EXPECT_EQ(viewport.count() + content.count() + editing.count(), 0);
    model.setIsEditing(true);
    model.setContentHeight(kNaN);
    // A second NaN counts as the same content height, so only the first write announces.
    model.setContentHeight(kNaN);
    EXPECT_EQ(editing.count(), 1);
    EXPECT_EQ(content.count(), 1);
}

TEST(TeleprompterNotifications, AScrollHeldAtEitherEndAnnouncesNothing) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);
    model.setViewportHeight(500);
    model.setContentHeight(1000);
    QSignalSpy offset(&model, &TeleprompterModel::scrollOffsetChanged);
    QSignalSpy progress(&model, &TeleprompterModel::progressChanged);

    // Already at 0, so the clamped offset is unchanged and nothing announces.
    model.scroll(-10);
    EXPECT_EQ(offset.count() + progress.count(), 0);
    model.scroll(5000);
    EXPECT_EQ(offset.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    // At the end limit, a further scroll or a tick leaves the offset where it is and sends no
    // signals.
    model.scroll(10);
    model.tick();
    EXPECT_EQ(offset.count(), 1);
    EXPECT_EQ(progress.count(), 1);

    // The end limit follows the font size, so a font step moves progress.
    QSignalSpy endLimit(&model, &TeleprompterModel::endLimitChanged);
    // Font 32 makes the spacing 17.6, so the end limit becomes 982.4.
    model.increaseFontSize();
    EXPECT_EQ(endLimit.count(), 1);
    EXPECT_DOUBLE_EQ(model.endLimit(), 1000 - 0.55 * 32);
}

// --- The reading-line test ------------------------------------------------

struct SpanCase {
    std::string_view name;
    // Absent when the case gives block 2 no frame.
    std::optional<QRectF> frame;
    bool expected;
};

// Viewport 500 at offset 0: the line lies at 150.
const SpanCase kSpanCases[] = {
    {"TopOnTheLine", QRectF(0, 150, 10, 40), true},
    {"Spanning", QRectF(0, 100, 10, 100), true},
    {"BottomOnTheLine", QRectF(0, 110, 10, 40), false},
    {"Below", QRectF(0, 151, 10, 40), false},
    {"NoFrame", std::nullopt, false},
};

class TeleprompterAtReadingLine : public testing::TestWithParam<SpanCase> {};

TEST_P(TeleprompterAtReadingLine, TopOnOrAboveAndBottomBelow) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues), time);
    model.setViewportHeight(500);
    // NoFrame leaves block 2 without a frame, which never counts as at the line.
    if (GetParam().frame)
        model.setBlockFrame(2, *GetParam().frame);
    // True only when the top is at or above the line at 150 and the bottom lies below it; 110 + 40
    // ends on the line, so it fails.
    EXPECT_EQ(model.isAtReadingLine(2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleprompterAtReadingLine, testing::ValuesIn(kSpanCases),
                         [](const testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST(TeleprompterAtReadingLineWithoutViewport, TheLineIsTheOffset) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues, 30, 100), time);
    // With no viewport the line is the stored offset 100, which the frame from 90 to 110 spans.
    model.setBlockFrame(0, QRectF(0, 90, 10, 20));
    EXPECT_TRUE(model.isAtReadingLine(0));
}

// --- Through the coordinator's interface ---------------------------------

TEST(TeleprompterAsPrompterModel, ServesTheCoordinator) {
    ManualTimeSource time;
    TeleprompterModel model(scriptWith(kThreeCues, 30, 0), time);
    // The same object through the coordinator's base interface; callbacks and stops given there
    // act on the model.
    PrompterModel& prompter = model;
    CueLog cues;
    cues.attach(prompter);
    // Laid out at H 500 and font 30, so the first cue fires at offset 153.
    report(model, layOut({120, 30, 300, 30, 80, 30, 60}, 500, 30), 500);
    model.startScrolling();
    ASSERT_TRUE(tickUntil(time, [&] { return !cues.ids.empty(); }));
    prompter.stopScrolling();
    EXPECT_FALSE(model.isScrolling());
    EXPECT_EQ(time.pendingTimers(), 0);
    EXPECT_EQ(prompter.scrollOffset(), model.scrollOffset());
    // Stopped right after the first cue fired, so the offset has moved past 0.
    EXPECT_GT(prompter.scrollOffset(), 0);
    EXPECT_EQ(prompter.script().text, kThreeCues);
    EXPECT_EQ(prompter.script().lastScrollOffset, 0);  // the coordinator writes it, not the model
}

}  // namespace
