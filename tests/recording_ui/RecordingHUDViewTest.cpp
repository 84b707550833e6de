// The bar's rows driven by a coordinator on the doubles (offscreen): the
// timer group, the pause and camera buttons, the lost-source highlight,
// the collapsed row, the stop pill, and the fades after a collapse, an
// expand or a change of mode (end states only; the time's regular refresh
// starts no fade).

#include "recording/TakeHarness.h"

#include "app/RendivoPalette.h"
#include "recording_ui/HUDBarButton.h"
#include "recording_ui/HUDCapsule.h"
#include "recording_ui/HUDFade.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDSourceBanner.h"
#include "recording_ui/HUDStatusDot.h"
#include "recording_ui/PulseModifier.h"
#include "recording_ui/RecordingHUDView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// The take starts with no camera added. Each test gets a fresh model on the harness's time and a
// view on the coordinator and that model. Widgets are looked up by object name inside a named row.
class RecordingHUDViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(take.startRecording());
        model = std::make_unique<HUDModel>(take.parts.time);
        view = std::make_unique<RecordingHUDView>(*take.coordinator, *model);
    }
    void TearDown() override {
        view.reset();
        model.reset();
    }

    // `row` returns null when no child has that name. `in()` calls through its result without a
    // check, so the row name must exist.
    QWidget* row(const char* name) const { return view->findChild<QWidget*>(QLatin1String(name)); }
    template <class W>
    W* in(const char* rowName, const char* name) const {
        return row(rowName)->findChild<W*>(QLatin1String(name));
    }
    HUDBarButton* button(const char* name) const { return in<HUDBarButton>("expandedRow", name); }
    // A widget with no opacity effect, or with any other kind of graphics effect, reads as fully
    // opaque (1.0).
    static double fadeOpacity(QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }
    // Waits until `widget`'s fade has ended and left no effect behind.
    bool fadeEnded(QWidget* widget) {
        // Both conditions are needed. A fade that has stopped but still leaves its opacity effect
        // on the widget does not count as ended.
        return take.pumpUntil([&] { return !HUDFade::isFading(*widget) && !widget->graphicsEffect(); });
    }

    TakeHarness take;
    std::unique_ptr<HUDModel> model;
    std::unique_ptr<RecordingHUDView> view;
};

TEST_F(RecordingHUDViewTest, TimeReadsMinutesSecondsAndTenths) {
    // 65.3 s reads as 1 minute, 5 seconds padded to two digits, and 3 tenths: "1:05.3". Both rows'
    // time labels show the same text.
    take.coordinator->setElapsed(65.3);
    EXPECT_EQ(in<QLabel>("expandedRow", "timeLabel")->text(), QStringLiteral("1:05.3"));
    EXPECT_EQ(in<QLabel>("collapsedRow", "timeLabel")->text(), QStringLiteral("1:05.3"));
    EXPECT_GE(in<QLabel>("expandedRow", "timeLabel")->minimumWidth(), 58);
}

TEST_F(RecordingHUDViewTest, PauseTurnsTheDotToWarningWithoutPulseAndResumes) {
    HUDStatusDot* dot = in<HUDStatusDot>("expandedRow", "statusDot");
    HUDBarButton* pause = button("pauseButton");
    EXPECT_EQ(dot->color(), RendivoPalette::recording(view.get()));
    EXPECT_TRUE(dot->pulse().isActive());
    EXPECT_EQ(pause->symbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Pause"));
    // A real source label is set first, so the later check shows that "Paused" replaces it.
    take.coordinator->setCurrentSourceLabel(QStringLiteral("Main"));
    EXPECT_EQ(in<QLabel>("expandedRow", "sourceLabel")->text(), QStringLiteral("Main"));

    QTest::mouseClick(pause, Qt::LeftButton);
    ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::paused));
    EXPECT_EQ(dot->color(), RendivoPalette::warning(view.get()));
    // The stopped pulse is checked at scale 1.0, so the paused dot is not left at some point of a
    // pulse.
    EXPECT_FALSE(dot->pulse().isActive());
    EXPECT_EQ(dot->pulse().scale(), 1.0);
    EXPECT_EQ(in<QLabel>("expandedRow", "sourceLabel")->text(), QStringLiteral("Paused"));
    EXPECT_EQ(pause->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Resume"));
    EXPECT_EQ(pause->accessibleName(), QStringLiteral("Resume")) << "what a click does now";

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(take.coordinator->state().is(RecordingState::Case::recording));
    EXPECT_TRUE(dot->pulse().isActive());
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Pause"));
    EXPECT_EQ(pause->accessibleName(), QStringLiteral("Pause"));
}

// With no camera added, the coordinator reports no camera available. The button is then disabled
// and drawn at 0.35 opacity, yet keeps its tooltip.
TEST_F(RecordingHUDViewTest, WithoutCameraTheCameraButtonIsDisabledAtThirtyFivePercent) {
    ASSERT_FALSE(take.coordinator->cameraAvailable());
    HUDBarButton* camera = button("cameraButton");
    EXPECT_FALSE(camera->isEnabled());
    EXPECT_DOUBLE_EQ(camera->drawnOpacity(), 0.35);
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Turn Camera On"));
    // The other buttons do not disable for the take's state.
    EXPECT_TRUE(button("chapterButton")->isEnabled());
    EXPECT_DOUBLE_EQ(button("chapterButton")->drawnOpacity(), 1.0);
}

TEST_F(RecordingHUDViewTest, ChapterButtonAddsAChapter) {
    // One click adds exactly one chapter.
    QTest::mouseClick(button("chapterButton"), Qt::LeftButton);
    EXPECT_EQ(take.coordinator->chapterCount(), 1);
    EXPECT_EQ(button("chapterButton")->toolTip(), QStringLiteral("Add Chapter"));
    EXPECT_EQ(button("retakeButton")->toolTip(), QStringLiteral("Retake Last Section"));
}

TEST_F(RecordingHUDViewTest, LostSourceHighlightsTheSwitchSourceButton) {
    HUDBarButton* switchSource = button("switchSourceButton");
    EXPECT_FALSE(switchSource->isHighlighted());
    take.coordinator->setSourceUnavailable(true);
    EXPECT_TRUE(switchSource->isHighlighted());
    // The spy is created after the highlight is turned on, so it counts only the click.
    QSignalSpy picker(view.get(), &RecordingHUDView::sourcePickerRequested);
    QTest::mouseClick(switchSource, Qt::LeftButton);
    EXPECT_EQ(picker.count(), 1);
}

TEST_F(RecordingHUDViewTest, CollapsedRowHoldsTimerChipPauseStopAndExpand) {
    EXPECT_FALSE(row("expandedRow")->isHidden());
    EXPECT_TRUE(row("collapsedRow")->isHidden());
    // Collapsing hides the expanded row and shows the compact one. The compact row keeps the dot,
    // time, mode chip, pause button, stop pill and expand button. It has no source label and no
    // chapter or camera buttons.
    model->setIsCollapsed(true);
    EXPECT_TRUE(row("expandedRow")->isHidden());
    ASSERT_FALSE(row("collapsedRow")->isHidden());

    EXPECT_TRUE(in<HUDStatusDot>("collapsedRow", "statusDot"));
    EXPECT_TRUE(in<QLabel>("collapsedRow", "timeLabel"));
    EXPECT_FALSE(in<QLabel>("collapsedRow", "sourceLabel"));
    // The compact chip and the compact stop pill draw no text. The expanded row's chip carries the
    // mode's explanation in its tooltip.
    EXPECT_TRUE(in<HUDCapsule>("collapsedRow", "modeChip")->look().text.isEmpty());
    EXPECT_TRUE(in<HUDBarButton>("collapsedRow", "pauseButton"));
    EXPECT_TRUE(in<HUDCapsule>("collapsedRow", "stopPill")->look().text.isEmpty());
    EXPECT_FALSE(in<HUDBarButton>("collapsedRow", "chapterButton"));
    EXPECT_FALSE(in<HUDBarButton>("collapsedRow", "cameraButton"));
    EXPECT_EQ(in<HUDCapsule>("expandedRow", "stopPill")->look().text, QStringLiteral("Stop"));
    EXPECT_EQ(in<HUDCapsule>("expandedRow", "modeChip")->toolTip(),
              QStringLiteral("Interact: the app has the mouse. Click to draw over it."));

    HUDBarButton* expand = in<HUDBarButton>("collapsedRow", "expandButton");
    EXPECT_EQ(expand->toolTip(), QStringLiteral("Expand controls"));
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_FALSE(model->isCollapsed());
    EXPECT_FALSE(row("expandedRow")->isHidden());
}

TEST_F(RecordingHUDViewTest, StopPillStopsTheTake) {
    HUDCapsule* stop = in<HUDCapsule>("expandedRow", "stopPill");
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Stop Recording"));
    QTest::mouseClick(stop, Qt::LeftButton);
    // The take reaches idle only while the event loop is pumped, so the state is awaited instead
    // of checked right after the click.
    EXPECT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
}

TEST_F(RecordingHUDViewTest, SourceBannerTellsWhichSourceIsMissingWhileExpanded) {
    // The banner is built on its own, on the same coordinator and model as the view. Its
    // visibility follows the coordinator's missing-source state and the model's collapse.
    HUDSourceBanner banner(*take.coordinator, *model);
    auto* title = banner.findChild<QLabel*>(QStringLiteral("bannerTitle"));
    auto* detail = banner.findChild<QLabel*>(QStringLiteral("bannerDetail"));
    EXPECT_TRUE(banner.isHidden());

    take.coordinator->setSourceUnavailable(true);
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(title->text(), QStringLiteral("Capture source unavailable"));
    // A lost capture source shows only a title. The detail line appears only for a missing scene
    // source.
    EXPECT_TRUE(detail->isHidden());
    QSignalSpy choose(&banner, &HUDSourceBanner::chooseSourceRequested);
    QTest::mouseClick(banner.findChild<QAbstractButton*>(QStringLiteral("chooseSourceButton")), Qt::LeftButton);
    EXPECT_EQ(choose.count(), 1);

    take.coordinator->setSourceUnavailable(false);
    EXPECT_TRUE(banner.isHidden());
    take.coordinator->setSceneSourceUnavailable(QStringLiteral("Terminal — build output"));
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(title->text(), QStringLiteral("Scene source unavailable"));
    EXPECT_FALSE(detail->isHidden());
    // The detail's tooltip carries the full source name, while the detail's width is capped at 140
    // px.
    EXPECT_EQ(detail->toolTip(), QStringLiteral("Terminal — build output"));
    EXPECT_LE(detail->maximumWidth(), 140);

    model->setIsCollapsed(true);
    // Collapsing hides the banner while the scene source is still missing. Expanding shows it
    // again.
    EXPECT_TRUE(banner.isHidden());
    model->setIsCollapsed(false);
    EXPECT_FALSE(banner.isHidden());
}

TEST_F(RecordingHUDViewTest, TheRowThatComesInFadesInAndEndsWithoutEffect) {
    EXPECT_FALSE(HUDFade::isFading(*row("expandedRow")));
    model->setIsCollapsed(true);
    ASSERT_TRUE(HUDFade::isFading(*row("collapsedRow")));
    // While fading in, the incoming row has an opacity effect below 1. The row going out is hidden
    // with no fade.
    EXPECT_LT(fadeOpacity(row("collapsedRow")), 1.0);
    EXPECT_FALSE(HUDFade::isFading(*row("expandedRow")));
    ASSERT_TRUE(fadeEnded(row("collapsedRow")));
    EXPECT_FALSE(row("collapsedRow")->isHidden());

    model->setIsCollapsed(false);
    ASSERT_TRUE(HUDFade::isFading(*row("expandedRow")));
    // Collapsing again before the fade ends starts the other row's fade.
    model->setIsCollapsed(true);
    // Two more flips land on expanded. Both rows' fades must still end with no effect left, and
    // the visible row must match the last setting.
    model->setIsCollapsed(false);
    ASSERT_TRUE(fadeEnded(row("expandedRow")));
    ASSERT_TRUE(fadeEnded(row("collapsedRow")));
    EXPECT_FALSE(row("expandedRow")->isHidden());
    EXPECT_TRUE(row("collapsedRow")->isHidden());
}

// A toggle of the bar is named for what pressing it does now, as its
// tooltip says; the compact row's chip, which shows no word, too.
TEST_F(RecordingHUDViewTest, TogglesAreNamedForWhatTheyDoNow) {
    RecordingCoordinator& c = *take.coordinator;
    struct Toggle {
        const char* row;
        const char* name;
        std::function<void()> flip;
        QString before;
        QString after;
    };
    // Each call swaps annotate and interact, so two calls bring the mode back to where it started.
    const auto mode = [&c] {
        c.setAnnotationMode(c.annotationMode() == AnnotationMode::annotate ? AnnotationMode::interact
                                                                            : AnnotationMode::annotate);
    };
    // Both mode chips follow the one coordinator mode, so each entry's second flip restores the
    // state that the next entry starts from.
    const Toggle toggles[] = {
        {"expandedRow", "whiteboardButton", [&c] { c.toggleWhiteboard(); }, QStringLiteral("Show Whiteboard"),
         QStringLiteral("Hide Whiteboard")},
        {"expandedRow", "modeChip", mode, QStringLiteral("Interact"), QStringLiteral("Annotate")},
        {"collapsedRow", "modeChip", mode, QStringLiteral("Interact"), QStringLiteral("Annotate")},
    };
    const auto spoken = [](QWidget* widget) {
        // This reads the accessible Name that assistive tools announce, not the tooltip or the
        // drawn text.
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.name);
        QWidget* widget = in<QWidget>(toggle.row, toggle.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(spoken(widget), toggle.before);
        toggle.flip();
        EXPECT_EQ(spoken(widget), toggle.after);
        toggle.flip();
        EXPECT_EQ(spoken(widget), toggle.before);
    }
    // After the loop the whiteboard is back to its starting state, so the tooltip again agrees
    // with the spoken "Show Whiteboard".
    EXPECT_EQ(button("whiteboardButton")->toolTip(), QStringLiteral("Show Whiteboard"));
}

TEST_F(RecordingHUDViewTest, ModeChipFadesOnAChangeOfModeOnly) {
    // The time and the source label change before the first check, and neither may start a fade on
    // the chip.
    take.coordinator->setElapsed(1.2);
    take.coordinator->setCurrentSourceLabel(QStringLiteral("Main"));
    EXPECT_FALSE(HUDFade::isFading(*in<HUDCapsule>("expandedRow", "modeChip")));

    // Clicking the chip switches the mode to annotate and starts a fade. When the fade ends, the
    // chip shows "Annotate".
    QTest::mouseClick(in<HUDCapsule>("expandedRow", "modeChip"), Qt::LeftButton);
    ASSERT_EQ(take.coordinator->annotationMode(), AnnotationMode::annotate);
    ASSERT_TRUE(HUDFade::isFading(*in<HUDCapsule>("expandedRow", "modeChip")));
    ASSERT_TRUE(fadeEnded(in<HUDCapsule>("expandedRow", "modeChip")));
    EXPECT_EQ(in<HUDCapsule>("expandedRow", "modeChip")->look().text, QStringLiteral("Annotate"));

    // A later time refresh starts no new fade on the chip or on its row.
    take.coordinator->setElapsed(1.3);
    EXPECT_FALSE(HUDFade::isFading(*in<HUDCapsule>("expandedRow", "modeChip")));
    EXPECT_FALSE(HUDFade::isFading(*row("expandedRow")));
}

}  // namespace
