// The countdown window under the offscreen platform: where it lies, that it
// never takes clicks or the focus, and the digits it shows.

#include "recording_ui/CountdownView.h"
#include "recording_ui/CountdownWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace rendivo;

// The model starts at 3, so setNumber(3) and the second setNumber(2) change nothing; only 3→2 and
// 2→1 emit, giving two signals.
TEST(CountdownModel, StartsAtThreeAndNotifiesOnlyChanges) {
    CountdownModel model;
    EXPECT_EQ(model.number(), 3);
    QSignalSpy changes(&model, &CountdownModel::numberChanged);
    model.setNumber(3);
    model.setNumber(2);
    model.setNumber(2);
    model.setNumber(1);
    EXPECT_EQ(changes.count(), 2);
}

// With a null screen, coveredArea falls back to the primary screen's geometry, so both calls give
// the same rectangle.
TEST(CountdownWindow, CoversTheScreenOrTheFallbackArea) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(CountdownWindow::coveredArea(primary), primary->geometry());
    EXPECT_EQ(CountdownWindow::coveredArea(nullptr), primary->geometry());

    CountdownWindow window(PanelSurface::translucent);
    window.show(primary);
    EXPECT_EQ(window.window()->geometry(), primary->geometry());
    window.close();
}

// A masked surface cannot be see-through, so the window shrinks to a kPlateDiameter square centred
// on the screen, and a mask shapes it as a circle.
TEST(CountdownWindow, WithoutTranslucencyIsAnOpaqueRoundPlateCentredOnTheScreen) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    CountdownWindow window(PanelSurface::masked);
    window.show(primary);
    QWidget* shown = window.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    const int side = CountdownView::kPlateDiameter;
    EXPECT_EQ(shown->size(), QSize(side, side));
    EXPECT_EQ(shown->geometry().center(), primary->geometry().center());
    EXPECT_FALSE(shown->testAttribute(Qt::WA_TranslucentBackground));
    const QRegion mask = shown->mask();
    EXPECT_TRUE(mask.contains(QPoint(side / 2, side / 2)));
    EXPECT_TRUE(mask.contains(QPoint(side / 2, 2)));
    // (side/2, 2) lies just inside the circle's top edge, while (2, 2) and (side-3, side-3) lie in
    // the square's corners, outside the inscribed circle.
    EXPECT_FALSE(mask.contains(QPoint(2, 2))) << "the square's corners are cut away";
    EXPECT_FALSE(mask.contains(QPoint(side - 3, side - 3)));
    EXPECT_TRUE(shown->windowFlags().testFlag(Qt::WindowTransparentForInput));

    // Mid-change the whole square is painted opaque, around the digits too.
    window.showNumber(2);
    // Waiting a third of kTransitionMs stops the grab partway through the 3→2 change, when digits
    // are moving over the plate.
    QTest::qWait(CountdownView::kTransitionMs / 3);
    const QImage picture = shown->grab().toImage();
    EXPECT_EQ(qAlpha(picture.pixel(side / 2, 4)), 255);
    // A pixel near the top edge and one near the left edge having the same opaque colour means the
    // plate is painted evenly, not only behind the digits.
    EXPECT_EQ(picture.pixel(side / 2, 4), picture.pixel(4, side / 2)) << "an opaque plate everywhere";
    window.close();
}

TEST(CountdownWindow, TakesNoClicksNoFocusAndStaysOnTop) {
    CountdownWindow window(PanelSurface::translucent);
    window.show(QGuiApplication::primaryScreen());
    QWidget* shown = window.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    const Qt::WindowFlags flags = shown->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(shown->windowType(), Qt::Tool);
    EXPECT_TRUE(shown->testAttribute(Qt::WA_TranslucentBackground));
    // Shown without asking for activation. (The offscreen platform focuses
    // every window it shows, so the window manager's side is not seen here.)
    EXPECT_TRUE(shown->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
    window.close();
    EXPECT_FALSE(shown->isVisible());
}

// The default-constructed window is shown with no screen; the cast checks that the window it
// exposes is the CountdownView itself.
TEST(CountdownWindow, ShowsThreeTwoOneFromItsModel) {
    CountdownWindow window;
    window.show(nullptr);
    auto* view = dynamic_cast<CountdownView*>(window.window());
    ASSERT_NE(view, nullptr);
    // The view shows 3 before any call; showNumber(3) changes nothing, so the vector records 3,
    // then 2, then 1.
    std::vector<int> shown{view->shownNumber()};
    window.showNumber(3);
    window.showNumber(2);
    shown.push_back(view->shownNumber());
    window.showNumber(1);
    shown.push_back(view->shownNumber());
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(window.model().number(), 1);
    // A change animates for about 0.35 s and then rests on the new digit.
    QTest::qWait(CountdownView::kTransitionMs + 100);
    const QImage picture = view->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    window.close();
}
