/*
 * Tests for the TransportBar widget, driven through the EditorFixture's model and fake player.
 * Each test builds a project, either in memory with memoryProject or a written take loaded with
 * openAndLoad. It then constructs the bar over the model and checks labels, button symbols,
 * enabled states, and the seeks or playback the buttons cause. The time and edited-length labels,
 * the reset-trim button and the play/pause toggle are checked against project edits. Clicks made
 * while the model is unloaded must change nothing.
 */
#include "editor/EditorFixture.h"

#include "editor_ui/TransportBar.h"

#include "model/TimeText.h"

#include <QLabel>
#include <QToolButton>

namespace rendivo::test {
namespace {

// Builds a cut that removes the span from start to end seconds; the other TimelineCut fields keep
// their defaults.
TimelineCut cutOf(double start, double end) {
    TimelineCut c;
    c.start = start;
    c.end = end;
    return c;
}

class TransportBarTest : public EditorFixture {
protected:
    // Opens the project without loading it, so the bar sees an unloaded model; tests that need
    // playback load a take themselves and build the bar directly.
    TransportBar& makeBar(const RecordingProject& project) {
        open(project);
        bar = std::make_unique<TransportBar>(*model);
        return *bar;
    }

    // Releases the bar at the end of each test, before the fixture's own members go away.
    void TearDown() override { bar.reset(); }

    std::unique_ptr<TransportBar> bar;
};

// One row of the edited-length table: the cuts to apply, whether to add a retake marker decided as
// useNewTake, and the expected label text and tooltip.
struct LengthCase {
    const char* name;
    std::vector<TimelineCut> cuts;
    bool retakeUsesNewTake;
    const char* editedText;  // empty: not shown
    const char* tooltip;
};

class EditedLengthTest : public TransportBarTest, public ::testing::WithParamInterface<LengthCase> {};

// With a 60 s project, a cut from 10 to 20 removes 10 s, giving "→ 0:50". A retake marker at 30
// whose section starts at 20, decided useNewTake, removes the same 10 s and is counted as one cut,
// so both rows expect the same text and tooltip.
TEST_P(EditedLengthTest, EditedLengthFollowsTheEffectiveCuts) {
    const LengthCase& c = GetParam();
    RecordingProject project = memoryProject(60);
    project.edit.cuts = c.cuts;
    if (c.retakeUsesNewTake) {
        RetakeMarker marker;
        marker.time = 30;
        marker.sectionStart = 20;
        marker.kind = RetakeMarker::Kind::retake;
        marker.decision = RetakeMarker::Decision::useNewTake;
        project.retakes.push_back(marker);
    }
    TransportBar& transport = makeBar(project);

    // The playhead starts at 0, and the duration label keeps the full 60 s length whatever the
    // cuts remove.
    EXPECT_EQ(transport.timeLabel()->text(), formatTimeTenths(0));
    EXPECT_EQ(transport.durationLabel()->text(), QStringLiteral("/ 1:00"));
    // The edited-length label is hidden when nothing is removed, which the table marks with an
    // empty expected text.
    EXPECT_EQ(transport.editedLengthLabel()->isVisibleTo(&transport), *c.editedText != '\0');
    if (*c.editedText) {
        EXPECT_EQ(transport.editedLengthLabel()->text(), QString::fromUtf8(c.editedText));
        EXPECT_EQ(transport.editedLengthLabel()->toolTip(), QString::fromUtf8(c.tooltip));
    }
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cuts, EditedLengthTest,
    ::testing::Values(LengthCase{"NoCuts", {}, false, "", ""},
                      LengthCase{"OneCut", {cutOf(10, 20)}, false, "→ 0:50",
                                 "Length after removing 1 cut(s)"},
                      LengthCase{"RetakeDecisionAlone", {}, true, "→ 0:50", "Length after removing 1 cut(s)"}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// Reset trim is enabled when either end is trimmed: a trim start above 0 or any trim end value.
TEST_F(TransportBarTest, ResetTrimIsDisabledOnlyWithoutAnyTrim) {
    struct Case {
        const char* name;
        double trimStart;
        std::optional<double> trimEnd;
        bool enabled;
    };
    for (const Case& c : {Case{"NoTrim", 0, std::nullopt, false}, Case{"TrimStart", 0.5, std::nullopt, true},
                          Case{"TrimEnd", 0, 30.0, true}}) {
        // Each case opens its own project, and makeBar replaces the previous bar.
        RecordingProject project = memoryProject(60);
        project.edit.trimStart = c.trimStart;
        project.edit.trimEnd = c.trimEnd;
        TransportBar& transport = makeBar(project);
        EXPECT_EQ(transport.resetTrimButton()->isEnabledTo(&transport), c.enabled) << c.name;
    }
}

TEST_F(TransportBarTest, EveryButtonShowsItsSymbolWithItsHelpAndIsNamedForWhatItDoes) {
    TransportBar& transport = makeBar(memoryProject(60));
    const std::vector<std::tuple<QToolButton*, const char*, const char*, const char*>> buttons{
        {transport.previousFrameButton(), "backward.frame.fill", "Previous frame (←)", "Previous frame"},
        {transport.playButton(), "play.fill", "Play / Pause (Space)", "Play"},
        {transport.nextFrameButton(), "forward.frame.fill", "Next frame (→)", "Next frame"},
        {transport.addChapterButton(), "bookmark", "Add chapter at playhead", "Add chapter at playhead"},
        {transport.addZoomButton(), "plus.magnifyingglass", "Add zoom marker at playhead",
         "Add zoom marker at playhead"},
        {transport.trimStartButton(), "arrow.right.to.line", "Trim start at playhead", "Trim start at playhead"},
        {transport.trimEndButton(), "arrow.left.to.line", "Trim end at playhead", "Trim end at playhead"},
        {transport.resetTrimButton(), "arrow.counterclockwise", "Reset trim", "Reset trim"}};
    for (const auto& [button, symbol, help, name] : buttons) {
        EXPECT_EQ(button->property("systemImage").toString(), QString::fromUtf8(symbol));
        EXPECT_FALSE(button->icon().isNull()) << symbol;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(help));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(name));
    }
}

// makeBar only opens the project, so the model is still loading and the whole bar is disabled.
// Clicks on its buttons must start no playback, change no edit and send no seek to the player.
TEST_F(TransportBarTest, NothingRespondsWhileTheModelLoads) {
    TransportBar& transport = makeBar(memoryProject(60));
    EXPECT_FALSE(transport.isEnabled());
    const RecordingProject before = model->project();
    for (QToolButton* button : {transport.playButton(), transport.addChapterButton(), transport.addZoomButton(),
                                transport.trimStartButton(), transport.nextFrameButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    // Lets any queued work from the clicks run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->project(), before);
    EXPECT_TRUE(player->seeks().empty());
}

// With a stored frame rate of 0, one frame step falls back to one second: from 10 s a forward step
// lands on 11 s and a backward one returns to 10 s. Seeks finish asynchronously, hence eventually.
TEST_F(TransportBarTest, FrameStepAtAStoredRateOfZeroMovesOneSecond) {
    RecordingProject project = memoryProject(60);
    project.source.frameRate = 0;
    makeBar(project);
    QCoro::waitFor(model->seek(10));
    TransportBar::stepFrame(*model, 1);
    EXPECT_TRUE(eventually([&] { return std::abs(model->currentTime() - 11) < 1e-9; }));
    TransportBar::stepFrame(*model, -1);
    EXPECT_TRUE(eventually([&] { return std::abs(model->currentTime() - 10) < 1e-9; }));
}

// The bar is shown at a fixed size so its layout is computed. The next-frame button's x is
// recorded before playback to show that the play button keeps kPlayButtonWidth when its symbol
// becomes pause.fill.
TEST_F(TransportBarTest, PlaySymbolSwitchesWithoutMovingWhatFollows) {
    TakeLayout layout;
    layout.duration = 2;
    ASSERT_TRUE(openAndLoad(writeTake(layout)));
    bar = std::make_unique<TransportBar>(*model);
    bar->resize(900, 60);
    bar->show();
    QCoreApplication::processEvents();
    const int nextX = bar->nextFrameButton()->x();
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->playButton()->property("systemImage").toString(), QStringLiteral("play.fill"));

    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return model->isPlaying(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->playButton()->property("systemImage").toString(), QStringLiteral("pause.fill"));
    EXPECT_EQ(bar->playButton()->accessibleName(), QStringLiteral("Pause"));
    EXPECT_EQ(bar->playButton()->width(), TransportBar::kPlayButtonWidth);
    EXPECT_EQ(bar->nextFrameButton()->x(), nextX);

    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    // Pausing takes effect within the click, so no wait is needed before this check.
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(bar->playButton()->property("systemImage").toString(), QStringLiteral("play.fill"));
    EXPECT_EQ(bar->playButton()->accessibleName(), QStringLiteral("Play"));
}

// The button does what it showed at the press: when playback ends under
// the pointer before the release, the click on "Pause" leaves it stopped
// instead of playing again from the trim start.
TEST_F(TransportBarTest, AClickPressedOnPauseNeverStartsPlayback) {
    // A 2 s take; its end acts as the trim end, which the tick at 2.0 below reaches.
    TakeLayout layout;
    layout.duration = 2;
    ASSERT_TRUE(openAndLoad(writeTake(layout)));
    bar = std::make_unique<TransportBar>(*model);
    bar->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return model->isPlaying(); }));

    // The first pass presses and releases Pause normally; the second makes playback end between
    // press and release. Each pass restarts playback if the previous pass left it stopped.
    for (const bool endsBeforeRelease : {false, true}) {
        if (!model->isPlaying()) {
            QTest::mouseClick(bar->playButton(), Qt::LeftButton);
            ASSERT_TRUE(eventually([&] { return model->isPlaying(); }));
        }
        // Seek count before the press, so the plain pause can be shown to send no seek.
        const std::size_t seeks = player->seeks().size();
        QTest::mousePress(bar->playButton(), Qt::LeftButton);
        if (endsBeforeRelease) {
            player->emitTick(2.0);  // the trim end: playback stops and parks there
            ASSERT_FALSE(model->isPlaying());
        }
        QTest::mouseRelease(bar->playButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(model->isPlaying()) << endsBeforeRelease;
        EXPECT_FALSE(player->isPlaying()) << endsBeforeRelease;
        if (endsBeforeRelease) {
            // After playback ends, the release must not restart from the start: the last seek is
            // not to 0 and the playhead stays near the 2 s end.
            EXPECT_NE(player->seeks().back().time, 0) << "not sent back to the start";
            EXPECT_GT(model->currentTime(), 1.9);
        } else {
            EXPECT_EQ(player->seeks().size(), seeks);
        }
    }
}

}  // namespace
}  // namespace rendivo::test
