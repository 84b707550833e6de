// The bar's window: where it goes, how it is flagged, its flash pill and
// its close, on a coordinator on the doubles (offscreen).

#include "recording/TakeHarness.h"

#include "recording_ui/HUDModel.h"
#include "recording_ui/RecordingHUDController.h"
#include "recording_ui/RecordingHUDView.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace rendivo;
using namespace rendivo::test;

namespace {

struct PlacementCase {
    std::string_view name;
    QRect available;
    QSize size;
    QPoint expected;
};

const PlacementCase kPlacements[] = {
    {"CentredAboveTheBottom", QRect(0, 0, 1920, 1080), QSize(520, 120), QPoint(700, 932)},
    {"SecondScreenWithPanel", QRect(1920, 32, 1280, 992), QSize(400, 110), QPoint(2360, 886)},
    {"WiderThanTheScreen", QRect(0, 0, 300, 200), QSize(500, 100), QPoint(-100, 72)},
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CentresWithTheBottom28PixelsUp) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(RecordingHUDController::placement(c.available, c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(RecordingHUDController, ShowsAsANonActivatingToolWindowAndClosesForGood) {
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    RecordingHUDController bar(*take.coordinator);
    QPointer<QWidget> window = bar.window();
    ASSERT_TRUE(window);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window->isVisible());

    bar.show(nullptr);
    EXPECT_TRUE(window->isVisible());
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        EXPECT_EQ(window->pos(), RecordingHUDController::placement(primary->availableGeometry(), window->size()));
    }

    // A collapse keeps the window's centre and bottom edge.
    const QRect expanded = window->geometry();
    bar.model().setIsCollapsed(true);
    ASSERT_TRUE(take.pumpUntil([&] { return window->width() < expanded.width(); }));
    EXPECT_LE(std::abs(window->geometry().center().x() - expanded.center().x()), 1);
    EXPECT_EQ(window->geometry().bottom(), expanded.bottom());
    bar.model().setIsCollapsed(false);

    bar.flash(QStringLiteral("Chapter 1 added"), 1.5);
    auto* pill = window->findChild<QLabel*>(QStringLiteral("flashPill"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->text(), QStringLiteral("Chapter 1 added"));
    take.advance(1'500'000'000);
    EXPECT_FALSE(bar.model().flashMessage());
    EXPECT_FALSE(pill->isVisible());

    bar.close();
    EXPECT_FALSE(window);
    EXPECT_EQ(bar.window(), nullptr);
    bar.show(nullptr);  // nothing shows after the close
    bar.flash(QStringLiteral("late"), 1);
}

// Without translucency the window is cut to what it shows: the bar, and
// the pill only while it shows; never the room around them.
TEST(RecordingHUDController, AMaskedBarIsCutToTheBarAndItsPill) {
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    RecordingHUDController bar(*take.coordinator, {}, PanelSurface::masked);
    bar.show(nullptr);
    QWidget* window = bar.window();
    ASSERT_TRUE(window);
    const QRect view = bar.view()->geometry();
    const QRegion mask = window->mask();
    EXPECT_TRUE(mask.contains(view.center()));
    EXPECT_TRUE(mask.contains(QPoint(view.center().x(), view.top() + 1)));
    EXPECT_FALSE(mask.contains(view.topLeft())) << "a rounded corner";
    EXPECT_FALSE(mask.contains(QPoint(view.center().x(), 2))) << "the pill's room, without a pill";
    EXPECT_FALSE(mask.contains(QPoint(view.center().x(), window->height() - 2))) << "the banner's room";

    // The pill's room is in the mask while the pill is there, as it comes
    // in, and out of it once the pill has gone: no empty pill stays.
    bar.flash(QStringLiteral("Chapter 1 added"), 1.5);
    auto* pill = window->findChild<QLabel*>(QStringLiteral("flashPill"));
    ASSERT_TRUE(pill && pill->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->mask().contains(pill->geometry().center()); }, 5000));
    take.advance(1'500'000'000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill->isHidden(); }, 5000));
    EXPECT_FALSE(window->mask().contains(pill->geometry().center()));

    RecordingHUDController translucent(*take.coordinator, {}, PanelSurface::translucent);
    translucent.show(nullptr);
    EXPECT_TRUE(translucent.window()->mask().isEmpty());
}

// The stop closes and deletes the bar whose stop pill asked for it.
TEST(RecordingHUDController, StopPillEndsTheTakeAndTheBarGoesWithIt) {
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    auto owned = std::make_unique<RecordingHUDController>(*take.coordinator);
    owned->show(nullptr);
    QPointer<QWidget> window = owned->window();
    auto* stop = window->findChild<QAbstractButton*>(QStringLiteral("stopPill"));
    ASSERT_TRUE(stop);
    take.coordinator->setHud(std::move(owned));
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    EXPECT_FALSE(window);
    EXPECT_EQ(take.coordinator->hud(), nullptr);
}

}  // namespace
