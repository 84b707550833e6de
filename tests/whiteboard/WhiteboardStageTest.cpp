/*
 * Checks the whiteboard stage, which centres the canvas in its own widget, reports the canvas
 * rectangle (gathered in canvasReports) only when it changes, repaints when the model draws, and
 * places the undo badge over the pointer. Each test builds the stage with showStage on the
 * fixture's model and library. It then drives the model or the window and waits with settleWindow
 * before reading geometry, pixels or reports. The last test builds the whole view and checks that
 * the image tray slides over the stage by a property animation without moving the stage or sending
 * a new report.
 */
#include "whiteboard/WhiteboardStage.h"

#include "WhiteboardWindowFixture.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardContentView.h"
#include "whiteboard/WhiteboardInteractionView.h"
#include "whiteboard/WhiteboardView.h"

#include <QPropertyAnimation>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo {
namespace {

// Counts the paint events of the widget it watches.
class StagePaintCounter : public QObject {
public:
    // Paint events seen since the filter was installed; the tests only check that there is at
    // least one.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint go on to the widget, so counting never stops the view
        // drawing.
        return false;
    }
};

class WhiteboardStageTest : public test::WhiteboardWindowFixture {
protected:
    // Destroys the stage first, while the fixture's model and library it was built on still exist.
    ~WhiteboardStageTest() override { stage.reset(); }

    // Builds the stage with the canvas recorder and badge factory, then waits until the window is
    // exposed and settled, so the first canvas report exists before the test reads it.
    void showStage(QSize size) {
        stage = std::make_unique<WhiteboardStage>(model, library, recordCanvas(), badgeFactory());
        stage->resize(size);
        stage->show();
        // An ASSERT in a void helper only returns from the helper; the calling test carries on and
        // fails on its own checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        settleWindow();
    }

    std::unique_ptr<WhiteboardStage> stage;
};

TEST_F(WhiteboardStageTest, ReportsTheCanvasOnFirstShowAndThenOnlyOnChange) {
    showStage({1100, 640});
    ASSERT_EQ(canvasReports.size(), 1u);
    // Centred: (1100 − 986) / 2 = 57 across and (640 − 616) / 2 = 12 down.
    EXPECT_EQ(canvasReports[0], QRectF(57, 12, 986, 616));
    EXPECT_EQ(stage->boardContainer()->geometry(), QRect(57, 12, 986, 616));
    EXPECT_DOUBLE_EQ(stage->interactionView()->scale(), 0.61625);
    EXPECT_EQ(stage->contentView()->size(), QSize(986, 616));

    // One point wider moves the centred canvas by half a point, rounded up.
    stage->resize(1101, 640);
    settleWindow();
    // (1101 − 986) / 2 = 57.5, which comes out as 58.
    EXPECT_EQ(stage->canvasRect(), QRectF(58, 12, 986, 616));
    ASSERT_EQ(canvasReports.size(), 2u);
    // The same size again, and showing it again, is no change.
    stage->resize(1101, 640);
    stage->hide();
    stage->show();
    settleWindow();
    // Still two: neither an equal resize nor a hide and show sends a report.
    EXPECT_EQ(canvasReports.size(), 2u);

    stage->resize(2000, 2000);
    settleWindow();
    ASSERT_EQ(canvasReports.size(), 3u);
    // A 12-point margin at the sides gives 2000 − 24 = 1976 across; (2000 − 1235) / 2 = 382.5
    // comes out as 383 down.
    EXPECT_EQ(canvasReports[2], QRectF(12, 383, 1976, 1235));
}

TEST_F(WhiteboardStageTest, ReportsTheCanvasInTheWindowNotTheStage) {
    QWidget window;
    window.resize(1100, 700);
    // The stage sits inside another widget and has an empty badge factory, so the report must add
    // the stage's own offset in the window.
    auto* inner = new WhiteboardStage(model, library, recordCanvas(), {}, &window);
    inner->setGeometry(0, 60, 1100, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleWindow();
    ASSERT_EQ(canvasReports.size(), 1u);
    // The stage's 60 plus the canvas's 12 inside it gives 72.
    EXPECT_EQ(canvasReports[0], QRectF(57, 72, 986, 616));

    // The toolbar above growing moves the stage and so the canvas.
    inner->setGeometry(0, 70, 1100, 640);
    settleWindow();
    ASSERT_EQ(canvasReports.size(), 2u);
    // 70 + 12 = 82; only the offset in the window changed, yet it counts as a change.
    EXPECT_EQ(canvasReports[1], QRectF(57, 82, 986, 616));
}

TEST_F(WhiteboardStageTest, AStrokeOnTheModelRepaintsTheBoard) {
    showStage({800, 520});
    StagePaintCounter counter;
    // Installed after the first show, so only paints caused by the stroke are counted.
    stage->contentView()->installEventFilter(&counter);
    model.beginStroke({100, 100});
    model.continueStroke({300, 200});
    settleWindow();
    EXPECT_GE(counter.paints, 1);

    // What the view shows is the model's stroke: its pixels turn dark.
    const QImage shown = stage->contentView()->grab().toImage();
    const double scale = stage->scale();
    // The model point (200, 150) lies midway along the stroke from (100, 100) to (300, 200);
    // multiplying it by the stage scale finds its pixel in the grabbed image.
    const QColor middle = shown.pixelColor((QPointF(200, 150) * scale).toPoint());
    EXPECT_LT(middle.lightness(), 128);
}

// One badge case: whether a hand pointer is set, the undo hold progress, whether the undo flashes,
// and whether the badge should be visible.
struct BadgeCase {
    std::string_view name;
    bool pointer;
    std::optional<double> progress;
    bool flash;
    bool shown;
};

// Without a pointer the badge stays hidden whatever the hold or flash. With a pointer, any
// progress (even 0.0) or a flash shows it, but a resting hand alone does not.
const BadgeCase kBadgeCases[] = {
    {"MouseAloneWithAHold", false, 0.5, false, false},
    {"MouseAloneWithTheConfirmation", false, std::nullopt, true, false},
    {"HandResting", true, std::nullopt, false, false},
    {"HandHolding", true, 0.4, false, true},
    {"HandHoldingJustBegun", true, 0.0, false, true},
    {"HandWithTheConfirmation", true, std::nullopt, true, true},
};

class WhiteboardStageBadgeTest : public WhiteboardStageTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(WhiteboardStageBadgeTest, ShowsOnlyWithTheHandAndAHoldOrConfirmation) {
    const BadgeCase& c = GetParam();
    showStage({1100, 640});
    if (c.pointer)
        model.setPointer(WhiteboardPointer{{800, 400}, {}, PointerStyle::dot});
    model.setUndoHoldProgress(c.progress);
    if (c.flash)
        model.flashUndo();
    settleWindow(20);

    QWidget* badge = stage->undoBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->isVisible(), c.shown);
    // The badge is given the progress and flash even while hidden, so both are checked in every
    // case.
    EXPECT_EQ(badgeSeen.progress, c.progress);
    EXPECT_EQ(badgeSeen.flashing, c.flash);
    if (c.shown) {
        // Centred on the pointer: (800, 400) × 0.61625 in the canvas.
        const QPointF centre = QRectF(badge->geometry()).center();
        EXPECT_NEAR(centre.x(), 493, 0.5);
        EXPECT_NEAR(centre.y(), 246.5, 0.5);
        // Parented to the board container, so its geometry is in canvas coordinates rather than
        // the stage's.
        EXPECT_EQ(badge->parentWidget(), stage->boardContainer());
    }
}

// Names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardStageBadgeTest, ::testing::ValuesIn(kBadgeCases),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });

TEST_F(WhiteboardStageTest, TheBadgeGoesWhenTheHandLeaves) {
    showStage({1100, 640});
    model.setPointer(WhiteboardPointer{{800, 400}, {}, PointerStyle::dot});
    model.setUndoHoldProgress(0.3);
    // No settle needed here: the badge follows the model at once, and again when the pointer is
    // cleared.
    ASSERT_TRUE(stage->undoBadge()->isVisible());
    model.clearPointer();
    EXPECT_FALSE(stage->undoBadge()->isVisible());
}

TEST_F(WhiteboardStageTest, BackdropIsTheBackgroundDarkenedAndLiesOutsideTheCanvas) {
    // Each channel is multiplied by 0.85: 200 → 170, 100 → 85.
    EXPECT_EQ(WhiteboardStage::underPageColor(QColor(200, 100, 0)), QColor(170, 85, 0));
    showStage({1100, 640});
    const QImage shown = stage->grab().toImage();
    const QColor corner = shown.pixelColor(2, 2);
    // Pixel (2, 2) lies in the 57-point margin left of the canvas, so it shows the plain backdrop.
    EXPECT_EQ(corner.rgb(), WhiteboardStage::underPageColor(stage->palette().color(QPalette::Window)).rgb());
    // Just below the canvas the shadow darkens the backdrop; far from it, not.
    EXPECT_LT(shown.pixelColor(550, 12 + 616 + 2).lightness(), corner.lightness());
    // (30, 320) is in the left margin beside the canvas, away from the shadow below it.
    EXPECT_EQ(shown.pixelColor(30, 320).rgb(), corner.rgb());
}

// ---- the tray over the stage ----

class WhiteboardTrayOverStageTest : public test::WhiteboardWindowFixture {
protected:
    // Destroys the view first, while the fixture's model and library still exist.
    ~WhiteboardTrayOverStageTest() override { view.reset(); }
    std::unique_ptr<WhiteboardView> view;
};

TEST_F(WhiteboardTrayOverStageTest, TheTraySlidesOverTheStageWithoutResizingItOrReporting) {
    view = std::make_unique<WhiteboardView>(model, library, [] {}, recordCanvas());
    view->resize(1100, 720);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settleWindow();
    ASSERT_TRUE(model.showsAssetTray());
    ASSERT_EQ(canvasReports.size(), 1u);
    const QRect stage = view->stage()->geometry();
    EXPECT_EQ(stage.width(), 1100);
    // The tray is 200 wide, flush with the right edge and as tall as the stage, while the stage
    // keeps the full 1100 width beneath it.
    EXPECT_EQ(view->trayPanel()->geometry(), QRect(1100 - 200, stage.top(), 200, stage.height()));

    // Opaque: the canvas under it must not show through.
    EXPECT_EQ(view->trayPanel()->palette().color(QPalette::Window).alpha(), 255);

    QPropertyAnimation* slide = view->trayAnimation();
    EXPECT_EQ(slide->duration(), 150);
    EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::InOutQuad);

    model.setShowsAssetTray(false);
    // Hiding starts the slide at once; the panel is hidden only when the slide ends.
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    // 250 ms outlasts the 150 ms slide.
    settleWindow(250);
    EXPECT_FALSE(view->trayPanel()->isVisible());
    EXPECT_EQ(view->stage()->geometry(), stage);

    model.setShowsAssetTray(true);
    // Showing slides in from x = 1100, just past the right edge, to 1100 − 200 = 900.
    EXPECT_EQ(slide->startValue().toPoint(), QPoint(1100, stage.top()));
    EXPECT_EQ(slide->endValue().toPoint(), QPoint(900, stage.top()));
    settleWindow(250);
    EXPECT_TRUE(view->trayPanel()->isVisible());
    EXPECT_EQ(view->trayPanel()->pos(), QPoint(900, stage.top()));
    EXPECT_EQ(view->stage()->geometry(), stage);
    // Still only the first report: moving the tray never changed the canvas.
    EXPECT_EQ(canvasReports.size(), 1u);
}

}  // namespace
}  // namespace rendivo
