// The "Scenes" row with the real setup sheet behind its buttons: the sheet
// opens on the row's list, and every change it makes redraws the row at
// once and stays when the sheet closes, by "Done" or by the window.

#include "recording_ui/SceneSummaryControls.h"
#include "scenes_ui/SceneSetupSheet.h"

#include "platform/FakeDesktopServices.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo {
namespace {

// A window holding the row, whose list the test owns; each write redraws
// the row, as the New Recording form does on a configuration change.
class SummaryRowHarness {
public:
    // The set lambda writes the list and then redraws the row, so anything the sheet changes shows
    // in the row while the sheet is still open. The row is a child of the window, and the sheet is
    // found under the window, so destroying the window removes both.
    explicit SummaryRowHarness(SceneList initial) : list(std::move(initial)) {
        window.resize(800, 200);
        row = new SceneSummaryControls(&window);
        row->setSceneSetup(SceneSetupSheet::factory(desktop, {}),
                           {.get = [this] { return list; },
                            .set =
                                [this](const SceneList& scenes) {
                                    list = scenes;
                                    redraw();
                                }});
        redraw();
        window.show();
    }

    // The two empty arguments and the default bindings are passed on every redraw.
    void redraw() { row->showScenes(list, {}, {}, HotKey::defaultBindings()); }
    // Only a visible button with exactly this text counts, so "Set Up…" and "Edit…" can be told
    // apart; null means no such button.
    QPushButton* rowButton(const QString& text) const {
        for (QPushButton* button : row->findChildren<QPushButton*>())
            if (button->text() == text && button->isVisibleTo(row))
                return button;
        return nullptr;
    }
    QString rowText(const char* name) const { return row->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Null once the sheet has been deleted, which is what the tests check after it closes.
    SceneSetupSheet* sheet() const { return window.findChild<SceneSetupSheet*>(); }

    FakeDesktopServices desktop;
    SceneList list;
    QWidget window;
    SceneSummaryControls* row = nullptr;
};

TEST(SceneSummarySheetTest, SetUpOpensTheSheetAndDoneKeepsTheStarterSet) {
    SummaryRowHarness harness({});
    EXPECT_EQ(harness.rowText("sceneCount"), "Off");
    QPushButton* setUp = harness.rowButton(QStringLiteral("Set Up…"));
    ASSERT_NE(setUp, nullptr);
    EXPECT_TRUE(setUp->isEnabled());
    QTest::mouseClick(setUp, Qt::LeftButton);
    SceneSetupSheet* sheet = harness.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->model().selectedID(), std::nullopt);

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("useStarterSet")), Qt::LeftButton);
    // Behind the sheet, the row has followed already.
    EXPECT_EQ(harness.rowText("sceneCount"), "4 scenes");
    EXPECT_EQ(harness.rowText("sceneNames"), "Screen · Screen + Camera · Whiteboard · Camera");

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("done")), Qt::LeftButton);
    // Deletions posted for later run here, so a sheet removed that way is gone before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(harness.sheet(), nullptr) << "the closed sheet is gone";
    EXPECT_EQ(harness.list.size(), 4u);
    EXPECT_EQ(harness.rowText("sceneCount"), "4 scenes");
    EXPECT_NE(harness.rowButton(QStringLiteral("Edit…")), nullptr);
    EXPECT_EQ(harness.rowButton(QStringLiteral("Set Up…")), nullptr);
}

TEST(SceneSummarySheetTest, EditOpensOnTheListAndTheWindowsCloseKeepsEdits) {
    RecordingScene only;
    only.name = QStringLiteral("Intro");
    SummaryRowHarness harness({only});
    QTest::mouseClick(harness.rowButton(QStringLiteral("Edit…")), Qt::LeftButton);
    SceneSetupSheet* sheet = harness.sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->editor(), nullptr) << "opens on the first scene";
    auto* name = sheet->editor()->findChild<QLineEdit*>(QStringLiteral("sceneName"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Welcome"));
    EXPECT_EQ(harness.rowText("sceneNames"), "Welcome");

    // Closing through the window keeps the new name just as "done" does, since each keystroke was
    // already written to the list.
    sheet->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(harness.sheet(), nullptr);
    ASSERT_EQ(harness.list.size(), 1u);
    EXPECT_EQ(harness.list[0].name, "Welcome");
    EXPECT_EQ(harness.rowText("sceneNames"), "Welcome");
}

// Without setSceneSetup no sheet factory is set: every button is disabled, and openSetup opens no
// sheet.
TEST(SceneSummarySheetTest, RowWithoutAFactoryOffersNoSheet) {
    SceneSummaryControls row;
    row.showScenes({}, {}, {}, {});
    for (QPushButton* button : row.findChildren<QPushButton*>())
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    row.openSetup();
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<SceneSetupSheet*>(window), nullptr);
}

}  // namespace
}  // namespace rendivo
