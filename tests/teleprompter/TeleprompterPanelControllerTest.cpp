/*
 * Drives a TeleprompterPanelController on a manual clock under Qt's offscreen platform, checking
 * where the panel opens, how script settings reshape its window, how frame changes are reported
 * and when it takes the keyboard. PanelHarness builds the controller and records its visibility
 * and geometry callbacks. moveTo sets the frame as a window manager would, and advanceMs moves the
 * clock and then processes events so timer-driven reports arrive. Geometry reports carry the
 * origin in bottom-left coordinates of the primary screen, compared through bottomLeftOrigin.
 * Mouse events go to the native window at window-local points, which include the shadow margin
 * around the card.
 */
#include "CardHarness.h"
#include "platform/ManualTimeSource.h"
#include "platform/ScreenCoordinates.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterPanelController.h"
#include "teleprompter/TeleprompterPanelWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace rendivo {
namespace {

using test::kMilliNs;

// One geometry report: the origin and size as handed to the callback.
struct PanelGeometryReport {
    QPointF origin;
    QSizeF size;
};

// A controller on a manual clock with its reports written down.
struct PanelHarness {
    // Defaults to a short script and no saved origin; the callbacks are set in the constructor, so
    // every report from the first show on is recorded.
    explicit PanelHarness(const TeleprompterScript& script = test::scriptOf(QStringLiteral("Hello there.")),
                          std::optional<QPointF> savedOrigin = std::nullopt)
        : panel(script, savedOrigin, time) {
        panel.setOnVisibilityChange([this](bool visible) { visibility.push_back(visible); });
        panel.setOnGeometryChange([this](const QPointF& origin, const QSizeF& size) {
            geometry.push_back({origin, size});
        });
    }

    void advanceMs(std::int64_t ms) {
        time.advance(ms * kMilliNs);
        // Processing events after the advance lets reports from fired timers arrive before the
        // test checks them.
        QCoreApplication::processEvents();
    }
    // Puts the panel's frame at `x`, `y` as a window manager would move it.
    void moveTo(int x, int y) {
        const QRect frame = panel.frame();
        // Keeps the size and changes only the position, through the window's own frame setter.
        panel.window()->setPanelFrame(QRect(QPoint(x, y), frame.size()));
        QCoreApplication::processEvents();
    }
    QPointF bottomLeftOrigin() const {
        // Converts the current frame into the bottom-left origin that geometry reports carry.
        return ScreenCoordinates::toBottomLeft(QRectF(panel.frame()), ScreenCoordinates::primaryGeometry())
            .topLeft();
    }

    // Declared before panel, so the clock exists when the controller is built with it.
    ManualTimeSource time;
    TeleprompterPanelController panel;
    std::vector<bool> visibility;
    std::vector<PanelGeometryReport> geometry;
};

bool panelIsActive(const TeleprompterPanelController& panel) {
    // The panel counts as active when its native window holds focus.
    return QGuiApplication::focusWindow() == panel.window()->windowHandle();
}

// The offscreen platform activates every window it shows, whatever its
// flags; what the panel controls is whether it refuses the keyboard.
bool panelRefusesFocus(const TeleprompterPanelController& panel) {
    return panel.window()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
           panel.window()->testAttribute(Qt::WA_ShowWithoutActivating);
}

TEST(TeleprompterPanelLifecycle, StartsHiddenAtTheScriptSizeWithTheSettingsApplied) {
    TeleprompterScript script = test::scriptOf(QStringLiteral("Hello."));
    script.width = 700;
    script.height = 300;
    script.opacity = 0.5;
    script.alwaysOnTop = false;
    PanelHarness h(script);
    EXPECT_FALSE(h.panel.isVisible());
    EXPECT_EQ(h.panel.frame().size(), QSize(700, 300));
    // The tolerance of 1/255 allows the window opacity to come back in 8-bit steps.
    EXPECT_NEAR(h.panel.window()->windowOpacity(), 0.5, 1.0 / 255);
    EXPECT_FALSE(h.panel.isKeptAbove());
    EXPECT_TRUE(h.panel.window()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Building the panel reports nothing; only shows and hides do.
    EXPECT_TRUE(h.visibility.empty());
}

TEST(TeleprompterPanelLifecycle, ASizeFromADamagedScriptStillMakesAUsableWindow) {
    TeleprompterScript script = test::scriptOf(QStringLiteral("Hello."));
    script.width = std::numeric_limits<double>::quiet_NaN();
    script.height = 1e300;
    PanelHarness h(script);
    // A NaN width and an enormous height still give a frame at least the minimum width wide and at
    // most 16384 high.
    EXPECT_GE(h.panel.frame().width(), TeleprompterPanelWindow::kMinimumWidth);
    EXPECT_LE(h.panel.frame().height(), 16384);
    script.width = 10;
    // A later width of 10 set through the model is raised to the minimum.
    h.panel.model().setScript(script);
    EXPECT_EQ(h.panel.frame().width(), TeleprompterPanelWindow::kMinimumWidth);
}

TEST(TeleprompterPanelLifecycle, ShowsAtTheTopCentreWithoutActivatingAndReportsEveryShow) {
    PanelHarness h;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    h.panel.show(nullptr);
    ASSERT_TRUE(h.panel.isVisible());
    const QRect available = screen->availableGeometry();
    // Centred on the available area. With left 0 and width 1024, center().x() is 511, so 512 − 310
    // = 202 puts the 620 width in the middle; the top sits 24 below the available top.
    EXPECT_EQ(h.panel.frame(), QRect(available.center().x() + 1 - 310, available.top() + 24, 620, 440));
    EXPECT_TRUE(panelRefusesFocus(h.panel));
    EXPECT_EQ(h.visibility, std::vector<bool>{true});

    // Shown again while visible: not moved, reported again.
    h.moveTo(30, 40);
    // Waits past the 250 ms report delay, so the move settles before the second show.
    h.advanceMs(300);
    h.panel.show(screen);
    EXPECT_EQ(h.panel.frame().topLeft(), QPoint(30, 40));
    EXPECT_EQ(h.visibility, (std::vector<bool>{true, true}));
}

TEST(TeleprompterPanelLifecycle, OpensAtTheSavedOriginEveryTimeItIsShownFromHidden) {
    const QRect primary = ScreenCoordinates::primaryGeometry();
    // 50 from the left, its bottom 100 above the screen's bottom.
    PanelHarness h(test::scriptOf(QStringLiteral("Hi.")), QPointF(50, 100));
    h.panel.show(nullptr);
    // The saved origin is bottom-left. With the primary screen at 0,0 and 768 high, the top is 768
    // − 100 − 440 = 228, which leaves 100 below the 440-high panel.
    EXPECT_EQ(h.panel.frame().topLeft(), QPoint(primary.x() + 50, primary.bottom() + 1 - 100 - 440));
    h.moveTo(5, 5);
    h.advanceMs(300);
    h.panel.hide();
    h.panel.show(nullptr);
    EXPECT_EQ(h.panel.frame().topLeft(), QPoint(primary.x() + 50, primary.bottom() + 1 - 100 - 440));
    // Moving the panel and hiding it leave the saved origin at 50, 100.
    EXPECT_EQ(h.panel.savedOrigin(), QPointF(50, 100));
}

TEST(TeleprompterPanelLifecycle, HidingStopsTheScrollingAndAHiddenPanelIsLeftAlone) {
    PanelHarness h;
    h.panel.model().startScrolling();
    // Hiding a panel that was never shown changes nothing: scrolling goes on and no visibility is
    // reported.
    h.panel.hide();
    EXPECT_TRUE(h.panel.model().isScrolling());
    EXPECT_TRUE(h.visibility.empty());

    h.panel.show(nullptr);
    h.panel.hide();
    EXPECT_FALSE(h.panel.isVisible());
    EXPECT_FALSE(h.panel.model().isScrolling());
    EXPECT_EQ(h.visibility, (std::vector<bool>{true, false}));
}

TEST(TeleprompterPanelLifecycle, TheCardsCloseButtonHides) {
    PanelHarness h;
    h.panel.show(nullptr);
    auto* close = h.panel.view()->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    // The card's close button goes through the same hide and reports false.
    close->click();
    EXPECT_FALSE(h.panel.isVisible());
    EXPECT_EQ(h.visibility, (std::vector<bool>{true, false}));
}

TEST(TeleprompterPanelLifecycle, CloseStopsAndHidesWithoutReporting) {
    PanelHarness h;
    h.panel.show(nullptr);
    h.panel.model().startScrolling();
    h.moveTo(200, 100);  // pending when the panel closes
    h.panel.close();
    EXPECT_FALSE(h.panel.isVisible());
    EXPECT_FALSE(h.panel.model().isScrolling());
    // Moves after closing reach no report either, even a full second later.
    h.moveTo(250, 120);
    h.advanceMs(1000);
    EXPECT_TRUE(h.geometry.empty());
    // Only the show is reported; closing sends no false.
    EXPECT_EQ(h.visibility, std::vector<bool>{true});
}

struct WidthCase {
    const char* name;
    double width;
    QRect expected;
};

TEST(TeleprompterPanelSettings, AWidthChangeKeepsTheCentreAndIgnoresLessThanAPixel) {
    // The panel sits at 100, 50 with width 620, so its centre x is 410. Width 700 gives 410 − 350
    // = 60, and width 520 gives 410 − 260 = 150. 620.5 differs by less than a pixel and leaves the
    // frame as it was.
    const WidthCase cases[] = {
        {"wider", 700, QRect(60, 50, 700, 440)},
        {"half a pixel", 620.5, QRect(100, 50, 620, 440)},
        {"narrower", 520, QRect(150, 50, 520, 440)},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h;
        h.panel.show(nullptr);
        h.moveTo(100, 50);
        h.advanceMs(300);
        h.panel.model().editScript([&](TeleprompterScript& script) { script.width = c.width; });
        EXPECT_EQ(h.panel.frame(), c.expected);
        EXPECT_TRUE(h.panel.isVisible());
        EXPECT_TRUE(panelRefusesFocus(h.panel));
        const QRect once = h.panel.frame();
        // Applying the same settings again must not move the frame any further.
        h.panel.applySettings();
        EXPECT_EQ(h.panel.frame(), once);
    }
}

TEST(TeleprompterPanelSettings, StayingAboveAndOpacityFollowTheScriptWithoutHidingOrMoving) {
    PanelHarness h;
    h.panel.show(nullptr);
    const QRect frame = h.panel.frame();
    EXPECT_TRUE(h.panel.isKeptAbove());
    h.panel.model().editScript([](TeleprompterScript& script) { script.alwaysOnTop = false; });
    EXPECT_FALSE(h.panel.isKeptAbove());
    h.panel.model().editScript([](TeleprompterScript& script) { script.opacity = 0.35; });
    EXPECT_NEAR(h.panel.window()->windowOpacity(), 0.35, 1.0 / 255);
    h.panel.model().editScript([](TeleprompterScript& script) { script.alwaysOnTop = true; });
    EXPECT_TRUE(h.panel.isKeptAbove());
    EXPECT_TRUE(h.panel.isVisible());
    EXPECT_EQ(h.panel.frame(), frame);
    EXPECT_TRUE(panelRefusesFocus(h.panel));
    // Kept through hiding and showing again.
    h.panel.model().editScript([](TeleprompterScript& script) { script.alwaysOnTop = false; });
    // Hiding and showing again keep the script's staying-above setting.
    h.panel.hide();
    h.panel.show(nullptr);
    EXPECT_FALSE(h.panel.isKeptAbove());
}

TEST(TeleprompterPanelMoves, StepsReportOnce250MsAfterTheLastWithTheFinalOrigin) {
    PanelHarness h;
    h.panel.show(nullptr);
    // Three moves 50 ms apart. The report waits 250 ms after the last, so 249 ms shows nothing and
    // 1 ms more gives one report.
    h.moveTo(100, 100);
    h.advanceMs(50);
    h.moveTo(120, 110);
    h.advanceMs(50);
    h.moveTo(140, 120);
    h.advanceMs(249);
    EXPECT_TRUE(h.geometry.empty());
    h.advanceMs(1);
    ASSERT_EQ(h.geometry.size(), 1u);
    EXPECT_EQ(h.geometry[0].origin, h.bottomLeftOrigin());
    EXPECT_EQ(h.geometry[0].size, QSizeF(620, 440));
    // No further report follows once the delay has run.
    h.advanceMs(1000);
    EXPECT_EQ(h.geometry.size(), 1u);
}

TEST(TeleprompterPanelMoves, MovesWhileHiddenReachNeitherTheScriptNorTheReport) {
    PanelHarness h;
    h.panel.show(nullptr);
    h.panel.hide();
    // A frame set while hidden: a full second later there is still no report, and the script keeps
    // 620 by 440.
    h.panel.window()->setPanelFrame(QRect(10, 10, 700, 500));
    h.advanceMs(1000);
    EXPECT_TRUE(h.geometry.empty());
    EXPECT_EQ(h.panel.model().script().width, 620);
    EXPECT_EQ(h.panel.model().script().height, 440);
}

TEST(TeleprompterPanelMoves, AResizeEndedByTheReleaseOfTheOwnDragReportsAtOnce) {
    PanelHarness h;
    h.panel.show(nullptr);
    h.moveTo(100, 50);
    h.advanceMs(300);
    // Clears the report of the settling move, so only the resize counts.
    h.geometry.clear();
    QWindow* native = h.panel.window()->windowHandle();
    const int m = TeleprompterPanelWindow::kShadowMargin;
    // The bottom-right corner of the card, in window coordinates.
    const QPoint corner(m + 620 - 2, m + 440 - 2);
    // Pressing 2 pixels inside the card's corner starts the panel's own resize drag.
    QTest::mousePress(native, Qt::LeftButton, {}, corner);
    QTest::mouseMove(native, corner + QPoint(40, 30));
    QTest::mouseMove(native, corner + QPoint(80, 60));
    // The window has followed; the window-local point of the release moved with it.
    QTest::mouseRelease(native, Qt::LeftButton, {}, corner + QPoint(80, 60));
    // The 80 by 60 drag grows 620 by 440 to 700 by 500, with the top-left kept.
    EXPECT_EQ(h.panel.frame(), QRect(100, 50, 700, 500));
    // Reported at the release without the 250 ms delay, and written into the script's width and
    // height.
    ASSERT_EQ(h.geometry.size(), 1u);
    EXPECT_EQ(h.geometry[0].size, QSizeF(700, 500));
    EXPECT_EQ(h.panel.model().script().width, 700);
    EXPECT_EQ(h.panel.model().script().height, 500);
    h.advanceMs(1000);
    EXPECT_EQ(h.geometry.size(), 1u);
}

TEST(TeleprompterPanelMoves, DraggingTheCardBackgroundMovesThePanelAndAControlDoesNot) {
    PanelHarness h;
    h.panel.show(nullptr);
    h.moveTo(100, 50);
    h.advanceMs(300);
    h.geometry.clear();
    QWindow* native = h.panel.window()->windowHandle();
    const int m = TeleprompterPanelWindow::kShadowMargin;
    // A point in the card's background, clear of the controls.
    const QPoint middle(m + 310, m + 300);
    QTest::mousePress(native, Qt::LeftButton, {}, middle);
    QTest::mouseMove(native, middle + QPoint(25, 15));
    // Released at the starting window-local point because the window followed the pointer, so the
    // frame moves by 25, 15.
    QTest::mouseRelease(native, Qt::LeftButton, {}, middle);
    EXPECT_EQ(h.panel.frame(), QRect(125, 65, 620, 440));
    ASSERT_EQ(h.geometry.size(), 1u);
    EXPECT_EQ(h.geometry[0].origin, h.bottomLeftOrigin());

    auto* play = h.panel.view()->findChild<QAbstractButton*>(QStringLiteral("playButton"));
    ASSERT_NE(play, nullptr);
    // The play button's centre, mapped into the window coordinates the events are sent in.
    const QPoint onPlay = play->mapTo(h.panel.window(), play->rect().center());
    QTest::mousePress(native, Qt::LeftButton, {}, onPlay);
    QTest::mouseMove(native, onPlay + QPoint(30, 30));
    QTest::mouseRelease(native, Qt::LeftButton, {}, onPlay + QPoint(30, 30));
    // A press and drag that start on a control leave the frame where it was.
    EXPECT_EQ(h.panel.frame(), QRect(125, 65, 620, 440));
}

TEST(TeleprompterPanelFocus, AClickIntoTheEditorTakesTheKeyboardUntilAnotherWindowIsActive) {
    PanelHarness h;
    QWidget other;
    other.setGeometry(600, 400, 100, 100);
    other.show();
    // Another window is made active first, so the panel can be seen taking focus and losing it
    // again.
    QApplication::setActiveWindow(&other);
    h.panel.show(nullptr);
    EXPECT_TRUE(panelRefusesFocus(h.panel));

    // Editing mode shows the text editor; events are processed so it is laid out before its
    // position is mapped.
    h.panel.model().setIsEditing(true);
    QCoreApplication::processEvents();
    auto* editor = h.panel.view()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    QWindow* native = h.panel.window()->windowHandle();
    const QPoint inText = editor->viewport()->mapTo(h.panel.window(), editor->viewport()->rect().center());
    QTest::mouseClick(native, Qt::LeftButton, {}, inText);
    QCoreApplication::processEvents();
    // A click in the editor's text lifts the panel's refusal of keyboard focus.
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Activation arrives asynchronously, so the check waits up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panelIsActive(h.panel); }, 2000));

    QApplication::setActiveWindow(&other);
    // Once the other window is active, the panel refuses focus again.
    other.windowHandle()->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panelIsActive(h.panel); }, 2000));
    EXPECT_TRUE(panelRefusesFocus(h.panel));
    // A click on a control afterwards does not make it take the keyboard.
    auto* play = h.panel.view()->findChild<QAbstractButton*>(QStringLiteral("playButton"));
    QTest::mouseClick(native, Qt::LeftButton, {}, play->mapTo(h.panel.window(), play->rect().center()));
    EXPECT_TRUE(panelRefusesFocus(h.panel));
}

}  // namespace
}  // namespace rendivo
