// The bar's source picker on a coordinator on the doubles (offscreen): what
// it lists from the platform's windows and displays, which row it marks,
// and that a choice closes the popup and reaches the coordinator.

#include "recording/SwitchingTake.h"

#include "SourcesFixture.h"

#include "recording_ui/HUDBarButton.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDPopover.h"
#include "recording_ui/RecordingHUDController.h"
#include "recording_ui/RecordingHUDView.h"
#include "recording_ui/SourcePickerRow.h"
#include "recording_ui/SourcePickerView.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <optional>
#include <string_view>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// A display the listing offers, by its id and name, with its size in points and its scale; the
// picker's subtitle for it is that size times the scale, in pixels.
struct Display {
    uint32_t id;
    QString name;
    QSizeF points;
    double scale = 1.0;
};

// Windows "App 1" … "App n" of other programs, titled "Window 1" … (ids 1 … n).
std::vector<ShareableWindow> windows(int count) {
    // Window ids run from 1, so window i is also row i − 1 while the listing keeps this order.
    std::vector<ShareableWindow> made;
    for (int i = 1; i <= count; ++i)
        made.push_back(
            shareableWindow(uint32_t(i), QStringLiteral("App %1").arg(i), QStringLiteral("Window %1").arg(i)));
    return made;
}

// Both displays are 320 × 240 points at scale 1, so each one's subtitle is "320 × 240".
const Display kMain{1, QStringLiteral("Main"), QSizeF(320, 240)};
const Display kSecondDisplay{2, QStringLiteral("Second"), QSizeF(320, 240)};

// One listing case: what the platform offers and what the coordinator holds, then what the loaded
// picker must show.
struct SourcePickerCase {
    std::string_view name;
    std::vector<ShareableWindow> windows = {};
    std::vector<Display> displays = {};
    // Without a selection no row is marked and the current line stays hidden.
    std::optional<CaptureSourceSelection> current = std::nullopt;
    // Passed to setSourceUnavailable: the current line then reads "<name> (unavailable)" and
    // carries the triangle symbol instead of the checkmark.
    bool lost = false;
    // The content double is told to fail, so the picker ends loading with no window or display
    // rows; the current line still shows the selection.
    bool listingFails = false;
    // What the picker shows once loaded.
    int windowRows = 0;
    bool chooseAnother = false;  // "Choose Another Window…", which then lists all
    std::vector<std::pair<QString, QString>> firstRows = {};  // title and subtitle of the first window rows
    QStringList displaySubtitles = {};
    // Read by the same index as displaySubtitles, so it must have as many entries.
    std::vector<bool> displayCurrent = {};
    // Compared with each row index; nullopt equals none of them, so every row must then be
    // unmarked.
    std::optional<int> currentWindowRow = std::nullopt;
    std::optional<QString> currentLine = std::nullopt;
};

// Worked cases: at scale 2, 1512 × 982 points give 3024 × 1964, and 100.25 × 50.75 give 200.5 ×
// 101.5, which round to 201 × 102. Seven windows list six rows plus the button. Window id 2 is row
// 1. A display selection with id 1 but the name "Renamed" marks no display row, yet the current
// line still reads "Renamed".
const SourcePickerCase kSourcePickerCases[] = {
    {.name = "SixWindowsAreAllListed",
     .windows = windows(6),
     .displays = {kMain},
     .current = CaptureSourceSelection::display(1, QStringLiteral("Main")),
     .windowRows = 6,
     .firstRows = {{QStringLiteral("App 1"), QStringLiteral("Window 1")}},
     .displaySubtitles = {QStringLiteral("320 × 240")},
     .displayCurrent = {true},
     .currentLine = QStringLiteral("Main")},
    {.name = "SevenShowSixThenAll",
     .windows = windows(7),
     .displays = {kMain},
     .current = CaptureSourceSelection::display(1, QStringLiteral("Main")),
     .windowRows = 6,
     .chooseAnother = true,
     .displaySubtitles = {QStringLiteral("320 × 240")},
     .displayCurrent = {true},
     .currentLine = QStringLiteral("Main")},
    {.name = "DisplaySizeInPixelsRoundedHalfAway",
     .displays = {{1, QStringLiteral("Built-in"), QSizeF(1512, 982), 2.0},
                  {2, QStringLiteral("Odd"), QSizeF(100.25, 50.75), 2.0}},
     .current = CaptureSourceSelection::display(1, QStringLiteral("Built-in")),
     .displaySubtitles = {QStringLiteral("3024 × 1964"), QStringLiteral("201 × 102")},
     .displayCurrent = {true, false},
     .currentLine = QStringLiteral("Built-in")},
    {.name = "UntitledWindowShowsOnlyItsApplication",
     .windows = {shareableWindow(7, QStringLiteral("Terminal"), QString())},
     .displays = {kMain},
     .current = CaptureSourceSelection::window(7, QStringLiteral("Terminal")),
     .windowRows = 1,
     .firstRows = {{QStringLiteral("Terminal"), QString()}},
     .displaySubtitles = {QStringLiteral("320 × 240")},
     .displayCurrent = {false},
     .currentWindowRow = 0,
     .currentLine = QStringLiteral("Terminal")},
    {.name = "WindowRowIsCurrentByItsSelection",
     .windows = windows(3),
     .displays = {kMain},
     .current = CaptureSourceSelection::window(2, QStringLiteral("App 2 — Window 2")),
     .windowRows = 3,
     .displaySubtitles = {QStringLiteral("320 × 240")},
     .displayCurrent = {false},
     .currentWindowRow = 1,
     .currentLine = QStringLiteral("App 2 — Window 2")},
    {.name = "LostSourceIsMarkedUnavailable",
     .displays = {kMain},
     .current = CaptureSourceSelection::display(1, QStringLiteral("Main")),
     .lost = true,
     .displaySubtitles = {QStringLiteral("320 × 240")},
     .displayCurrent = {true},
     .currentLine = QStringLiteral("Main (unavailable)")},
    {.name = "DisplayIsCurrentOnlyWithItsName",
     .displays = {kMain, kSecondDisplay},
     .current = CaptureSourceSelection::display(1, QStringLiteral("Renamed")),
     .displaySubtitles = {QStringLiteral("320 × 240"), QStringLiteral("320 × 240")},
     .displayCurrent = {false, false},
     .currentLine = QStringLiteral("Renamed")},
    {.name = "WithoutASelectionNoCurrentLine",
     .displays = {kMain},
     .current = std::nullopt,
     .displaySubtitles = {QStringLiteral("320 × 240")},
     .displayCurrent = {false}},
    {.name = "FailingListingShowsTheHeadersOnly",
     .windows = windows(3),
     .displays = {kMain},
     .current = CaptureSourceSelection::display(1, QStringLiteral("Main")),
     .listingFails = true,
     .currentLine = QStringLiteral("Main")},
};

class SourcePickerCases : public testing::TestWithParam<SourcePickerCase> {
protected:
    // The coordinator the tests drive is used only after the take has started recording.
    void SetUp() override { ASSERT_TRUE(take.startRecording()); }

    // The platform's listing from now on.
    void offer(const SourcePickerCase& c) {
        ShareableContentSnapshot snapshot;
        std::vector<ShareableScreen> screens;
        // Displays are laid side by side from x = 0, each starting where the last one ends: Main
        // at 0 and Second at 320.
        double x = 0;
        for (const Display& display : c.displays) {
            const QRectF frame(QPointF(x, 0), display.points);
            // The snapshot carries only ids and frames; names and scales reach the picker through
            // the screens list, matched by the same id.
            snapshot.displays.push_back({display.id, frame});
            screens.push_back({display.id, display.name, frame, display.scale});
            x += display.points.width();
        }
        snapshot.windows = c.windows;
        take.parts.content.setSnapshot(snapshot);
        take.parts.content.setScreens(screens);
        // Set after the snapshot, so this case differs from the others only in the failure.
        if (c.listingFails)
            take.parts.content.failWith(Error(QStringLiteral("FakeContent"), 1, QStringLiteral("No list.")));
    }

    TakeHarness take;
};

// Checks the picker before and after it loads, the rows and marks it builds, the icons that
// follow, and the expansion to every window.
TEST_P(SourcePickerCases, ListsAndMarksTheSources) {
    const SourcePickerCase& c = GetParam();
    offer(c);
    RecordingCoordinator& coordinator = *take.coordinator;
    // Both are set before the picker exists, so its first load already sees them.
    coordinator.setCurrentSelection(c.current);
    coordinator.setSourceUnavailable(c.lost);
    // Counts calls of the dismiss callback; loading and expanding the list must never close the
    // popup.
    int dismissed = 0;
    SourcePickerView picker(coordinator, [&] { ++dismissed; });
    // A new picker is empty and loading.
    auto* busy = picker.findChild<QWidget*>(QStringLiteral("loadingIndicator"));
    EXPECT_TRUE(picker.isLoading());
    EXPECT_FALSE(busy->isHidden());
    EXPECT_TRUE(picker.windowRows().empty());
    EXPECT_TRUE(picker.displayRows().empty());
    picker.show();
    // The listing completes only while events are pumped; if loading never ends, the test stops
    // here.
    ASSERT_TRUE(take.pumpUntil([&] { return !picker.isLoading(); }));
    EXPECT_TRUE(busy->isHidden());

    const auto showAll = [&] { return picker.findChild<QPushButton*>(QStringLiteral("showAllWindowsButton")); };
    // A fatal assertion, so the indexing below stays inside the rows.
    ASSERT_EQ(int(picker.windowRows().size()), c.windowRows);
    // The button exists only when there are more windows than the first six rows.
    EXPECT_EQ(showAll() != nullptr, c.chooseAnother);
    for (size_t i = 0; i < c.firstRows.size(); ++i) {
        EXPECT_EQ(picker.windowRows()[i]->title(), c.firstRows[i].first);
        EXPECT_EQ(picker.windowRows()[i]->subtitle(), c.firstRows[i].second);
    }
    for (int i = 0; i < c.windowRows; ++i)
        EXPECT_EQ(picker.windowRows()[size_t(i)]->isCurrent(), c.currentWindowRow == i) << i;

    // A fatal assertion, so both displaySubtitles and displayCurrent can be indexed by row.
    ASSERT_EQ(picker.displayRows().size(), size_t(c.displaySubtitles.size()));
    for (size_t i = 0; i < picker.displayRows().size(); ++i) {
        EXPECT_EQ(picker.displayRows()[i]->subtitle(), c.displaySubtitles[qsizetype(i)]);
        EXPECT_EQ(picker.displayRows()[i]->isCurrent(), c.displayCurrent[i]) << i;
    }

    auto* line = picker.findChild<QWidget*>(QStringLiteral("currentSourceLine"));
    // The line is hidden exactly when the coordinator has no selection.
    EXPECT_EQ(!line->isHidden(), c.currentLine.has_value());
    if (c.currentLine) {
        EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("currentSourceTitle"))->text(), *c.currentLine);
        // The symbol is told apart by its accessible name, not by its pixels.
        EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("currentSourceSymbol"))->accessibleName(),
                  c.lost ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark"));
    }

    // The windows' own icons follow the list; until then, and without one, the symbol.
    if (c.windowRows > 0) {
        // Icons come after the rows, so this waits for the first row's picture to become the
        // content double's fixed icon.
        EXPECT_TRUE(take.pumpUntil(
            [&] { return picker.windowRows().front()->picture() == FakeShareableContent::fixedIcon(); }));
    }

    // With seven windows, one click grows the list from six rows to seven and removes the button,
    // so showAll() then finds nothing.
    if (c.chooseAnother) {
        QTest::mouseClick(showAll(), Qt::LeftButton);
        EXPECT_TRUE(picker.showsAll());
        EXPECT_EQ(picker.windowRows().size(), c.windows.size());
        EXPECT_EQ(showAll(), nullptr);
    }
    // Nothing in this test may have closed the popup.
    EXPECT_EQ(dismissed, 0);
}

// Each case's name becomes its test name, so the names must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Listings, SourcePickerCases, testing::ValuesIn(kSourcePickerCases),
                         [](const testing::TestParamInfo<SourcePickerCase>& info) { return std::string(info.param.name); });

// Windows 1 and 2 share process 4242 and window 3 has process 5151; windows 1 and 3 are made
// iconless. Window 1 shows the icon of window 2, which belongs to the same program, and window 3,
// with no iconed window in its program, shows a null picture.
TEST(SourcePickerIcons, AWindowWithoutIconShowsItsProgramsOrTheSymbol) {
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    // Windows 1 and 2 belong to one program, of which only window 2 has an
    // icon; window 3's program has none.
    take.parts.content.setSnapshot({{shareableDisplay(1, QRectF(0, 0, 320, 240))},
                                    {shareableWindow(1, QStringLiteral("Editor"), QStringLiteral("a.txt"), 4242),
                                     shareableWindow(2, QStringLiteral("Editor"), QStringLiteral("b.txt"), 4242),
                                     shareableWindow(3, QStringLiteral("Viewer"), QStringLiteral("c.png"), 5151)},
                                    {}});
    take.parts.content.setIconlessWindows({1, 3});
    // An empty dismiss callback: nothing here closes a popup.
    SourcePickerView picker(*take.coordinator, {});
    picker.show();
    // Waits until all three rows exist and the first one has a picture, which for window 1 can
    // only come from the icon of window 2.
    ASSERT_TRUE(take.pumpUntil(
        [&] { return picker.windowRows().size() == 3 && !picker.windowRows()[0]->picture().isNull(); }));
    EXPECT_EQ(picker.windowRows()[0]->picture(), FakeShareableContent::fixedIcon());
    EXPECT_EQ(picker.windowRows()[1]->picture(), FakeShareableContent::fixedIcon());
    EXPECT_TRUE(picker.windowRows()[2]->picture().isNull());
}

// The whole bar on a recording take, with the picker opened from the bar's button as a user opens
// it.
class SourcePickerOnTheBar : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(take.startRecording());
        model = std::make_unique<HUDModel>(take.parts.time);
        view = std::make_unique<RecordingHUDView>(*take.coordinator, *model);
        view->show();
    }
    // The view goes before the model it was built on, and both go before the take they read.
    void TearDown() override {
        view.reset();
        model.reset();
    }

    // The search is confined to the bar's expanded row; a null there would be dereferenced by the
    // clicks.
    HUDBarButton* switchSource() const {
        return view->findChild<QWidget*>(QStringLiteral("expandedRow"))
            ->findChild<HUDBarButton*>(QStringLiteral("switchSourceButton"));
    }

    // The tests expect two displays from this take, the second one titled "Second".
    SwitchingTake take;
    std::unique_ptr<HUDModel> model;
    std::unique_ptr<RecordingHUDView> view;
};

TEST_F(SourcePickerOnTheBar, ChoosingARowClosesThePopupAndSwitchesTheTake) {
    // The bar near the bottom of the screen, as it is placed: the popup opens above it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        view->move(0, screen->availableGeometry().bottom() - view->height() - 20);
    // No picker exists before the button is pressed.
    EXPECT_EQ(view->sourcePicker(), nullptr);
    QTest::mouseClick(switchSource(), Qt::LeftButton);
    SourcePickerView* picker = view->sourcePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // Measured while the picker is still empty, so the growth can be checked once the rows have
    // loaded.
    const int emptyHeight = picker->window()->height();
    ASSERT_TRUE(take.pumpUntil([&] { return !picker->isLoading(); }));
    ASSERT_EQ(picker->displayRows().size(), 2u);
    EXPECT_TRUE(picker->displayRows()[0]->isCurrent());
    EXPECT_EQ(picker->displayRows()[1]->title(), QStringLiteral("Second"));
    // Grown with its rows, the popup still leaves its button free.
    ASSERT_TRUE(take.pumpUntil([&] { return picker->window()->height() > emptyHeight; }));
    // The button's rectangle in screen coordinates; the popup's frame, which grows upwards from
    // near the bottom of the screen, must not cover it.
    const QRect button(switchSource()->mapToGlobal(QPoint(0, 0)), switchSource()->size());
    EXPECT_FALSE(picker->window()->frameGeometry().intersects(button));

    QTest::mouseClick(picker->displayRows()[1], Qt::LeftButton);
    // Closing the popup and switching the take each complete only while events are pumped, so both
    // are waited for.
    EXPECT_TRUE(take.pumpUntil([&] { return view->sourcePicker() == nullptr; }));
    EXPECT_TRUE(take.pumpUntil([&] { return take.coordinator->currentSelection() == SwitchingTake::secondDisplay(); }));

    // Every opening makes a new picker, which reads the sources again and
    // marks the one recorded now.
    QTest::mouseClick(switchSource(), Qt::LeftButton);
    // The earlier picker is gone; the pointer is taken again from the view.
    picker = view->sourcePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(take.pumpUntil([&] { return !picker->isLoading(); }));
    ASSERT_EQ(picker->displayRows().size(), 2u);
    // The mark has moved to the display that is recorded now.
    EXPECT_FALSE(picker->displayRows()[0]->isCurrent());
    EXPECT_TRUE(picker->displayRows()[1]->isCurrent());
}

TEST_F(SourcePickerOnTheBar, TheSwitchSourceButtonClosesTheOpenPicker) {
    QTest::mouseClick(switchSource(), Qt::LeftButton);
    SourcePickerView* picker = view->sourcePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(take.pumpUntil([&] { return !picker->isLoading(); }));
    QTest::mouseClick(switchSource(), Qt::LeftButton);
    EXPECT_TRUE(take.pumpUntil([&] { return view->sourcePicker() == nullptr; }));
    // Lets any reopening caused by the same click run before the final check.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->sourcePicker(), nullptr) << "the click that closed it did not open another";
}

TEST_F(SourcePickerOnTheBar, OpensOnlyFromTheExpandedRow) {
    // Once the bar is collapsed, even a direct call leaves no picker open.
    model->setIsCollapsed(true);
    view->openSourcePicker();
    EXPECT_EQ(view->sourcePicker(), nullptr);
}

// An anchor rectangle, a popup size and a screen's free area, with the top-left corner placement
// must answer.
struct PopoverCase {
    std::string_view name;
    QRect anchor;
    QSize size;
    QRect available;
    QPoint expected;
};

// Traced on the expected values: the anchor (900, 1000, 30, 30) has its centre at x = 914, and 914
// − 160 = 754; 1000 − 6 − 300 = 694 is above it, with a gap of 6. At y = 40 there is no room
// above, so the popup goes below: 69 + 1 + 6 = 76. A left edge of −141 is clamped to 0, and 1754
// to 1920 − 320 = 1600.
const PopoverCase kPopovers[] = {
    {"AboveTheAnchorCentred", QRect(900, 1000, 30, 30), QSize(320, 300), QRect(0, 0, 1920, 1080), QPoint(754, 694)},
    {"BelowWithoutRoomAbove", QRect(900, 40, 30, 30), QSize(320, 300), QRect(0, 0, 1920, 1080), QPoint(754, 76)},
    {"KeptInsideOnTheLeft", QRect(5, 1000, 30, 30), QSize(320, 300), QRect(0, 0, 1920, 1080), QPoint(0, 694)},
    {"KeptInsideOnTheRight", QRect(1900, 1000, 30, 30), QSize(320, 300), QRect(0, 0, 1920, 1080), QPoint(1600, 694)},
    {"SecondScreen", QRect(2900, 1000, 30, 30), QSize(320, 300), QRect(1920, 0, 1920, 1080), QPoint(2754, 694)},
};

class PopoverPlacement : public testing::TestWithParam<PopoverCase> {};

TEST_P(PopoverPlacement, SitsAtItsAnchorOnTheScreen) {
    const PopoverCase& c = GetParam();
    // Placement is a pure function of its three arguments, with no window involved.
    EXPECT_EQ(HUDPopover::placement(c.anchor, c.size, c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Anchors, PopoverPlacement, testing::ValuesIn(kPopovers),
                         [](const testing::TestParamInfo<PopoverCase>& info) { return std::string(info.param.name); });

// With the source lost, the bar offers a Choose Source button, and pressing it opens the same
// picker as the bar's switch button.
TEST(SourcePickerFromTheBanner, ChooseSourceOpensThePicker) {
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    RecordingHUDController bar(*take.coordinator);
    bar.show(nullptr);
    // Makes the choose button visible, as the next assertion requires.
    take.coordinator->setSourceUnavailable(true);
    auto* choose = bar.window()->findChild<QAbstractButton*>(QStringLiteral("chooseSourceButton"));
    ASSERT_NE(choose, nullptr);
    ASSERT_TRUE(choose->isVisible());
    EXPECT_EQ(bar.view()->sourcePicker(), nullptr);
    QTest::mouseClick(choose, Qt::LeftButton);
    SourcePickerView* picker = bar.view()->sourcePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // The listing runs on the platform's doubles, which end with the test.
    ASSERT_TRUE(take.pumpUntil([&] { return !picker->isLoading(); }));
    // The window is closed only after the listing has finished, so no load is still running when
    // the take goes away.
    bar.close();
}

}  // namespace
