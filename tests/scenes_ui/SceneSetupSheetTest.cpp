// The scene setup sheet driven as a user would: the empty state and the
// starter set, the limit of nine scenes, deleting and duplicating from the
// bar and the row menu, reordering by a drop on the list, the warnings a
// row shows, and edits in the editor reaching the list at once.

#include "scenes_ui/SceneSetupSheet.h"

#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "platform/FakeDesktopServices.h"
#include "scenes/SceneSetupModel.h"
#include "scenes_ui/SceneEditorView.h"
#include "scenes_ui/SceneListModel.h"
#include "scenes_ui/SceneRowDelegate.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo {
namespace {

// Digits count from 1, so sheetAlt(1) is the first shortcut in sceneHotkeySeries() and sheetAlt(4)
// the fourth; a digit below 1 falls outside the series.
HotKey sheetAlt(int digit) { return sceneHotkeySeries()[std::size_t(digit - 1)]; }

// Only the name, shortcut and source are set; every other field keeps RecordingScene's defaults.
// The source defaults to a plain SceneSource{}, which the warning test relies on for rows that
// should raise no warning.
RecordingScene sheetScene(const QString& name, std::optional<HotKey> hotkey = {}, SceneSource source = {}) {
    RecordingScene scene;
    scene.name = name;
    scene.hotkey = hotkey;
    scene.source = std::move(source);
    return scene;
}

// Names run A, B, C… by adding the index to 'A', so sheetScenes(3) gives A, B and C. None of them
// has a shortcut.
SceneList sheetScenes(int count) {
    SceneList scenes;
    for (int i = 0; i < count; ++i)
        scenes.push_back(sheetScene(QString(QChar(u'A' + i))));
    return scenes;
}

// A sheet over a list the test owns, as the New Recording screen owns it.
class SheetHarness {
public:
    // The get and set lambdas capture `this`, so the sheet reads and replaces `list` itself; every
    // change the sheet makes is visible through `list` and names() at once. Because of that
    // capture, a harness must stay where it was built and must not be copied or moved.
    explicit SheetHarness(SceneList initial, std::vector<SceneWindowCandidate> windows = {},
                          std::vector<SceneDisplayCandidate> displays = {})
        : list(std::move(initial)) {
        SceneSetupRequest request{.scenes = {.get = [this] { return list; },
                                             .set = [this](const SceneList& scenes) { list = scenes; }},
                                  .windows = std::move(windows),
                                  .displays = std::move(displays),
                                  .bindings = HotKey::defaultBindings()};
        sheet = std::make_unique<SceneSetupSheet>(request, HotKey::LayoutKeyName{}, desktop);
        // Pending show and layout events are handled before any test reads sizes, visibility or
        // the selection.
        sheet->show();
        QApplication::processEvents();
    }

    // A missing name records a failure that names the button, but null is still returned to the
    // caller.
    RendivoButton* button(const char* name) const {
        auto* found = sheet->findChild<RendivoButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Visibility is judged relative to the sheet, so a control hidden inside the sheet counts as
    // not shown, whatever the screen state. A name that matches no widget also counts as not
    // shown.
    bool shown(const char* name) const {
        auto* found = sheet->findChild<QWidget*>(QString::fromLatin1(name));
        return found && found->isVisibleTo(sheet.get());
    }
    // The label must exist; its lookup result is used without a check.
    QString text(const char* name) const { return sheet->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QStringList names() const {
        QStringList result;
        for (const RecordingScene& scene : list)
            result << scene.name;
        return result;
    }
    // The row the list view shows as selected; empty for none.
    QString selectedRow() const {
        // Exactly one selected index yields its display text; none, or more than one, yields an
        // empty string.
        const QModelIndexList selected = sheet->list()->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.front().data(Qt::DisplayRole).toString() : QString();
    }
    // An empty string means there is no editor or it is hidden, which is how tests tell that no
    // scene is open for editing.
    QString editorName() const {
        if (!sheet->editor() || !sheet->editor()->isVisibleTo(sheet.get()))
            return {};
        return sheet->editor()->findChild<QLineEdit*>(QStringLiteral("sceneName"))->text();
    }
    // visualRect is in viewport coordinates, which is why clickRow and toolTipAt send their events
    // to the viewport.
    QRect rowRect(int row) const { return sheet->list()->visualRect(sheet->list()->model()->index(row, 0)); }
    void clickRow(int row) const {
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, rowRect(row).center());
    }
    // The scene's id is read through IdRole, and the same menu the row offers is built for it. The
    // action is found by object name and triggered without the menu ever being shown; the
    // unique_ptr deletes the menu afterwards.
    void triggerMenu(int row, const char* action) const {
        const QUuid id = sheet->list()->model()->index(row, 0).data(SceneListModel::IdRole).value<QUuid>();
        std::unique_ptr<QMenu> menu(sheet->makeRowMenu(id, nullptr));
        auto* item = menu->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
    }
    // The delegate is asked for the geometry it would paint for this row's SceneRow inside the
    // row's rectangle. The warning test reads the name, chip, conflict and unavailable rectangles
    // from it.
    const SceneRowDelegate::Layout rowLayout(int row) const {
        auto* delegate = qobject_cast<SceneRowDelegate*>(sheet->list()->itemDelegate());
        const SceneRow scene = sheet->list()->model()->index(row, 0).data(SceneListModel::RowRole).value<SceneRow>();
        return delegate->layout(rowRect(row), scene, sheet->list());
    }
    // The tooltip the list shows when the mouse rests at `pos`.
    QString toolTipAt(const QPoint& pos) const {
        // Any earlier tooltip is hidden first, so isVisible() afterwards reflects only this help
        // event; if nothing is shown, the result is empty.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, sheet->list()->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(sheet->list()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Members are built in this order and destroyed in reverse, so the sheet is made after the
    // list its lambdas write, and is destroyed before that list and the desktop services.
    FakeDesktopServices desktop;
    SceneList list;
    std::unique_ptr<SceneSetupSheet> sheet;
};

TEST(SceneSetupSheetTest, EmptyListOffersTheStarterSetWhichFillsIt) {
    SheetHarness harness({});
    EXPECT_EQ(harness.sheet->size(), QSize(720, 480));
    EXPECT_EQ(harness.sheet->model().selectedID(), std::nullopt);
    EXPECT_EQ(harness.text("emptyTitle"), "No scenes yet");
    EXPECT_EQ(harness.text("emptyText"),
              "Add a scene or start from the starter set: Screen, Screen + Camera, Whiteboard, Camera.");
    auto* emptyText = harness.sheet->findChild<QLabel*>(QStringLiteral("emptyText"));
    // The label must be at least as tall as its wrapped text needs at its width, or some lines
    // would be cut off.
    EXPECT_GE(emptyText->height(), emptyText->heightForWidth(emptyText->width())) << "every line shows";
    EXPECT_LE(emptyText->width(), SceneSetupSheet::kEmptyTextMaxWidth);
    EXPECT_TRUE(harness.shown("addScene"));
    EXPECT_TRUE(harness.shown("useStarterSet"));
    EXPECT_FALSE(harness.shown("deleteScene"));
    EXPECT_TRUE(harness.text("sheetFooter").isEmpty());

    QTest::mouseClick(harness.button("useStarterSet"), Qt::LeftButton);
    EXPECT_EQ(harness.names(), (QStringList{"Screen", "Screen + Camera", "Whiteboard", "Camera"}));
    // The starter set hands out Alt+1 to Alt+4 in list order.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(harness.list[std::size_t(i)].hotkey, sheetAlt(i + 1)) << i;
    EXPECT_EQ(harness.selectedRow(), "Screen");
    EXPECT_EQ(harness.editorName(), "Screen");
    EXPECT_FALSE(harness.shown("useStarterSet"));
    EXPECT_TRUE(harness.shown("deleteScene"));
    EXPECT_EQ(harness.button("deleteScene")->toolTip(), "Delete scene");
    EXPECT_EQ(harness.text("sheetFooter"), "Recording starts in Scene 1. Shortcuts work only while recording.");
}

// The sheet opens on the first scene, and clicking another row reuses the same editor object
// instead of building a new one.
TEST(SceneSetupSheetTest, OpensOnTheFirstSceneAndFollowsClicksWithOneEditor) {
    SheetHarness harness(sheetScenes(3));
    EXPECT_EQ(harness.selectedRow(), "A");
    EXPECT_EQ(harness.editorName(), "A");
    SceneEditorView* editor = harness.sheet->editor();
    harness.clickRow(2);
    EXPECT_EQ(harness.sheet->model().selectedScene()->name, "C");
    EXPECT_EQ(harness.editorName(), "C");
    EXPECT_EQ(harness.sheet->editor(), editor);
}

// count is how many scenes the sheet starts with; allowed says whether adding and duplicating
// should still be enabled at that count.
struct SheetLimitCase {
    std::string_view name;
    int count;
    bool allowed;
};

class SceneSetupSheetLimitTest : public ::testing::TestWithParam<SheetLimitCase> {};

// Each case runs twice, once adding and once duplicating, each time with a fresh harness. Row 1
// (B) is selected first, so a refused change leaves B selected.
TEST_P(SceneSetupSheetLimitTest, AddSceneAndDuplicateStopAtNine) {
    const SheetLimitCase& c = GetParam();
    for (const bool duplicating : {false, true}) {
        SheetHarness harness(sheetScenes(c.count));
        harness.clickRow(1);
        EXPECT_EQ(harness.button("addScene")->isEnabled(), c.allowed);
        const QUuid id = harness.list[0].id;
        std::unique_ptr<QMenu> menu(harness.sheet->makeRowMenu(id, nullptr));
        EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("duplicateScene"))->isEnabled(), c.allowed);
        if (duplicating) {
            harness.sheet->model().duplicate(id);
        } else {
            QTest::mouseClick(harness.button("addScene"), Qt::LeftButton);
            // Called straight on the model, this checks that the limit is kept by the model and
            // not only by the disabled button.
            harness.sheet->model().addNewScene();  // also when called past the disabled button
        }
        // Worked case for eight scenes: the click adds Scene 9, and the direct call is refused, so
        // 8 + 1 + 1 = 10 is capped to 9. Duplicating A gives 8 + 1 = 9. For nine scenes, nothing
        // is added and the count stays at 9.
        const int expected = c.allowed ? c.count + 1 + (duplicating ? 0 : 1) : c.count;
        EXPECT_EQ(int(harness.list.size()), std::min(expected, 9)) << (duplicating ? "duplicate" : "add");
        if (c.allowed) {
            EXPECT_EQ(harness.selectedRow(), duplicating ? "A Copy" : QStringLiteral("Scene 9"));
            EXPECT_FALSE(harness.button("addScene")->isEnabled());
        } else {
            EXPECT_EQ(harness.selectedRow(), "B");
        }
    }
}

const SheetLimitCase kSheetLimitCases[] = {
    {"eight", 8, true},
    {"nine", 9, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SceneSetupSheetLimitTest, ::testing::ValuesIn(kSheetLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With two scenes, the new one is named by count as "Scene 3", even though a scene of that name
// already exists. Alt+1 is taken, so it gets Alt+2, the first free shortcut. It is appended, which
// makes it row 2.
TEST(SceneSetupSheetTest, AddingNamesByCountAndTakesTheFirstFreeShortcut) {
    SheetHarness harness({sheetScene(QStringLiteral("Scene 3"), sheetAlt(1)), sheetScene(QStringLiteral("B"))});
    QTest::mouseClick(harness.button("addScene"), Qt::LeftButton);
    EXPECT_EQ(harness.names(), (QStringList{"Scene 3", "B", "Scene 3"}));
    EXPECT_EQ(harness.list[2].hotkey, sheetAlt(2));
    EXPECT_EQ(harness.selectedRow(), "Scene 3");
    EXPECT_EQ(harness.sheet->list()->currentIndex().row(), 2);
}

// Deleting the last row C selects B, now the last row. Deleting A from the menu while C is
// selected moves the selection to B, which now sits at A's old place. Deleting the only scene
// clears the selection and brings the empty state back.
TEST(SceneSetupSheetTest, DeletingSelectsTheSceneAtItsPlace) {
    SheetHarness harness(sheetScenes(3));
    harness.clickRow(2);
    QTest::mouseClick(harness.button("deleteScene"), Qt::LeftButton);
    EXPECT_EQ(harness.names(), (QStringList{"A", "B"}));
    EXPECT_EQ(harness.selectedRow(), "B");
    EXPECT_EQ(harness.editorName(), "B");

    SheetHarness fromMenu(sheetScenes(3));
    fromMenu.clickRow(2);
    fromMenu.triggerMenu(0, "deleteSceneAction");
    EXPECT_EQ(fromMenu.names(), (QStringList{"B", "C"}));
    EXPECT_EQ(fromMenu.selectedRow(), "B");
    EXPECT_EQ(fromMenu.editorName(), "B");

    SheetHarness only(sheetScenes(1));
    QTest::mouseClick(only.button("deleteScene"), Qt::LeftButton);
    EXPECT_TRUE(only.list.empty());
    EXPECT_EQ(only.sheet->model().selectedID(), std::nullopt);
    EXPECT_EQ(only.text("emptyTitle"), "No scenes yet");
    EXPECT_FALSE(only.shown("deleteScene"));
    EXPECT_TRUE(only.shown("useStarterSet"));
    EXPECT_TRUE(only.text("sheetFooter").isEmpty());
}

// The copy is appended after B and named "B Copy". Alt+1 and Alt+2 are in use, so it takes Alt+3.
TEST(SceneSetupSheetTest, DuplicatingFromTheRowMenuSelectsTheCopy) {
    SheetHarness harness({sheetScene(QStringLiteral("A"), sheetAlt(1)), sheetScene(QStringLiteral("B"), sheetAlt(2))});
    harness.triggerMenu(1, "duplicateScene");
    EXPECT_EQ(harness.names(), (QStringList{"A", "B", "B Copy"}));
    EXPECT_EQ(harness.list[2].hotkey, sheetAlt(3));
    EXPECT_EQ(harness.selectedRow(), "B Copy");
    EXPECT_EQ(harness.editorName(), "B Copy");
}

// The drag data comes from the model's own mimeData for row 0. The drop point lies 6 px below the
// bottom of the last row, so the row lands after C. Enter and move events precede the drop, as in
// a real drag.
TEST(SceneSetupSheetTest, DroppingTheFirstRowBelowTheLastMovesIt) {
    SheetHarness harness(sheetScenes(3));
    QListView* list = harness.sheet->list();
    QAbstractItemModel* rows = list->model();
    std::unique_ptr<QMimeData> dragged(rows->mimeData({rows->index(0, 0)}));
    const QPoint below = harness.rowRect(2).bottomLeft() + QPoint(20, 6);
    QDragEnterEvent enter(below, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent moveEvent(below, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &moveEvent);
    QDropEvent drop(below, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);

    EXPECT_EQ(harness.names(), (QStringList{"B", "C", "A"}));
    // After the move, rows are renumbered 1 to 3 in their new order, and each number stays paired
    // with its scene.
    for (int i = 0; i < 3; ++i) {
        const SceneRow row = rows->index(i, 0).data(SceneListModel::RowRole).value<SceneRow>();
        EXPECT_EQ(row.number, i + 1);
        EXPECT_EQ(row.scene.name, harness.names()[i]);
    }
    EXPECT_EQ(harness.selectedRow(), "A");
    EXPECT_EQ(harness.editorName(), "A");

    // A drop of anything else is refused.
    QMimeData text;
    // Plain text is not the model's row format, so this drop must leave the order unchanged.
    text.setText(QStringLiteral("A"));
    QDropEvent foreign(below, Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &foreign);
    EXPECT_EQ(harness.names(), (QStringList{"B", "C", "A"}));
}

TEST(SceneSetupSheetTest, MovingRowsThroughTheItemModelKeepsTheSelection) {
    SheetHarness harness(sheetScenes(3));
    QAbstractItemModel* rows = harness.sheet->list()->model();
    // The destination is the row to insert before, so moving row 0 to before row 1 leaves it where
    // it is and is refused. A destination of 3 puts it after the last row.
    EXPECT_FALSE(rows->moveRow({}, 0, {}, 1)) << "onto its own place";
    EXPECT_TRUE(rows->moveRow({}, 0, {}, 3));
    EXPECT_EQ(harness.names(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(harness.selectedRow(), "A");
    EXPECT_EQ(harness.sheet->list()->currentIndex().row(), 2);
}

// Whether any pixel of `area` in `image` is close to `color`.
bool showsColor(const QImage& image, const QRect& area, const QColor& color) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                return true;
        }
    return false;
}

TEST(SceneSetupSheetTest, RowsWarnOfLostShortcutsAndClosedSources) {
    const SceneDisplayCandidate builtIn{1, QStringLiteral("Built-in")};
    // First and Second share Alt+1, and only the later one is flagged. Gone names a display id
    // that is not among the candidates, while Here uses the built-in one, id 1.
    SheetHarness harness({sheetScene(QStringLiteral("First"), sheetAlt(1)),
                          sheetScene(QStringLiteral("Second"), sheetAlt(1)),
                          sheetScene(QStringLiteral("Gone"), {},
                                     SceneSource::display({.displayID = 7, .name = QStringLiteral("Side")})),
                          sheetScene(QStringLiteral("Here"), {},
                                     SceneSource::display({.displayID = 1, .name = QStringLiteral("Built-in")}))},
                         {}, {builtIn});
    const SceneRowDelegate::Layout first = harness.rowLayout(0);
    const SceneRowDelegate::Layout second = harness.rowLayout(1);
    EXPECT_TRUE(first.conflict.isEmpty());
    EXPECT_TRUE(first.unavailable.isEmpty());
    ASSERT_FALSE(second.conflict.isEmpty());
    EXPECT_EQ(harness.toolTipAt(second.conflict.center()), "Alt+1 is already Scene 1");
    auto* delegate = qobject_cast<SceneRowDelegate*>(harness.sheet->list()->itemDelegate());
    const SceneRow secondRow =
        harness.sheet->list()->model()->index(1, 0).data(SceneListModel::RowRole).value<SceneRow>();
    // Hovering over the name gives no tooltip; only the warning rectangles have one.
    EXPECT_EQ(delegate->toolTipAt(harness.rowRect(1), secondRow, harness.sheet->list(), second.name.center()),
              std::nullopt);

    // The second chip is drawn in the warning colour, the first is not.
    const QImage image = harness.sheet->list()->viewport()->grab().toImage();
    const QColor warning = RendivoPalette::warning(harness.sheet->list());
    EXPECT_TRUE(showsColor(image, second.chip, warning));
    EXPECT_FALSE(showsColor(image, first.chip, warning));

    const SceneRowDelegate::Layout gone = harness.rowLayout(2);
    ASSERT_FALSE(gone.unavailable.isEmpty());
    EXPECT_EQ(harness.toolTipAt(gone.unavailable.center()), "Source not open");
    // Gone has no shortcut, so it has no chip to draw.
    EXPECT_TRUE(gone.chip.isEmpty());
    EXPECT_TRUE(harness.rowLayout(3).unavailable.isEmpty());
    EXPECT_TRUE(first.unavailable.isEmpty()) << "the source recording is never unavailable";
}

TEST(SceneSetupSheetTest, EditsInTheEditorShowInTheRowAtOnce) {
    SheetHarness harness(sheetScenes(2));
    harness.clickRow(1);
    auto* name = harness.sheet->editor()->findChild<QLineEdit*>(QStringLiteral("sceneName"));
    // Selecting all first makes the typed text replace the old name instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Demo"));
    EXPECT_EQ(harness.names(), (QStringList{"A", "Demo"}));
    EXPECT_EQ(harness.sheet->list()->model()->index(1, 0).data().toString(), "Demo");
    EXPECT_EQ(harness.selectedRow(), "Demo") << "the edited row stays selected";
    EXPECT_EQ(name->text(), "Demo");
}

TEST(SceneSetupSheetTest, ReturnIsDoneAndEveryEditStays) {
    SheetHarness harness({});
    QTest::mouseClick(harness.button("useStarterSet"), Qt::LeftButton);
    auto* done = harness.button("done");
    EXPECT_TRUE(done->isDefault());
    // Return triggers the default "done" button, which accepts the sheet. The four scenes are
    // already in the list because each change was written as it was made, not on accept.
    QTest::keyClick(harness.sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(harness.sheet->isVisible());
    EXPECT_EQ(harness.sheet->result(), QDialog::Accepted);
    EXPECT_EQ(harness.list.size(), 4u);
}

TEST(SceneSetupSheetTest, EveryControlHasAnAccessibleNameOrText) {
    SheetHarness harness(sheetScenes(2));
    for (const char* name : {"addScene", "useStarterSet", "deleteScene", "done"}) {
        RendivoButton* button = harness.button(name);
        // A button passes if it has visible text or an accessible name.
        EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty()) << name;
    }
    EXPECT_EQ(harness.sheet->list()->accessibleName(), "Scenes");
    const QString description =
        harness.sheet->list()->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString();
    // Each row's accessible description begins with its scene number.
    EXPECT_TRUE(description.startsWith(QStringLiteral("Scene 1, "))) << description.toStdString();
}

}  // namespace
}  // namespace rendivo
