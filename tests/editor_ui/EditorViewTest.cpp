#include "EditorScreenFixture.h"
#include "editor/GatedProbe.h"

#include "app/ContentView.h"
#include "app/DeferredQuit.h"
#include "app/MainWindow.h"
#include "editor_ui/ExportProgressSheet.h"
#include "editor_ui/TransportBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <map>

namespace rendivo::test {
namespace {

class EditorViewTest : public EditorScreenFixture {};

TEST_F(EditorViewTest, OpeningShowsOnlyUntilTheModelExistsAndTheEditorWhileItLoads) {
    const ProjectStore::Entry entry = writeLibraryTake();
    GatedProbe gate;
    probe = &gate;
    screen = std::make_unique<EditorView>(app, entry, services());
    screen->show();
    EXPECT_EQ(screen->currentWidget(), screen->openingPage());
    EXPECT_FALSE(screen->editor());
    const QList<QLabel*> labels = screen->openingPage()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Opening recording…"));

    ASSERT_TRUE(eventually([&] { return screen->editor() != nullptr; }));
    // The build is held back: the editor proper is up, nothing in it acts yet.
    EXPECT_EQ(screen->currentWidget(), screen->content());
    EXPECT_FALSE(editor().isReady());
    EXPECT_FALSE(content().transportBar()->isEnabled());
    EXPECT_FALSE(content().exportButton()->isEnabled());

    gate.open();
    ASSERT_TRUE(eventually([&] { return editor().isReady(); }));
    EXPECT_TRUE(content().transportBar()->isEnabled());
    EXPECT_TRUE(content().exportButton()->isEnabled());
    // Showing the screen again makes no second model.
    EditorModel* first = screen->editor();
    screen->hide();
    screen->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->editor(), first);
    screen.reset();  // before the probe it was given
}

// The screen as the root view shows it for an editor route.
class EditorRouteTest : public EditorViewTest {
protected:
    ContentView& showRoot() {
        RouteScreens screens;
        screens.editor = [this](AppModel& model, const ProjectStore::Entry& entry) -> QWidget* {
            auto* view = new EditorView(model, entry, services());
            routed = view;
            return view;
        };
        root = std::make_unique<ContentView>(app, fixture.desktop, std::move(screens));
        root->resize(1180, 760);
        root->show();
        return *root;
    }

    EditorView& openRoute(const ProjectStore::Entry& entry) {
        app.setRoute(AppRoute::editor(entry.project.id));
        EXPECT_TRUE(routed);
        EXPECT_TRUE(eventually([&] { return routed && routed->editor(); }));
        return *routed;
    }

    void TearDown() override { root.reset(); }

    std::unique_ptr<ContentView> root;
    QPointer<EditorView> routed;
};

TEST_F(EditorRouteTest, AMissingScreenMovieShowsTheAlertAndBackToLibraryLeavesAndClosesTheModel) {
    const ProjectStore::Entry entry = writeLibraryTake();
    ASSERT_TRUE(QFile::remove(QDir(entry.package.directory()).filePath(QStringLiteral("screen.mov"))));
    showRoot();
    EditorView& view = openRoute(entry);
    QPointer<EditorModel> model(view.editor());
    ASSERT_TRUE(eventually([&] { return view.content()->loadFailureAlert() != nullptr; }));
    QMessageBox* alert = view.content()->loadFailureAlert();
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Could not open recording"));
    EXPECT_EQ(alert->text(), QStringLiteral("The media file screen.mov is missing from this project, so it cannot be "
                                            "played or exported."));
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("Back to Library"));

    alert->buttons()[0]->click();
    EXPECT_EQ(app.route(), AppRoute::home());
    EXPECT_TRUE(eventually([&] { return !routed && !model; })) << "the screen went and took its model";
}

TEST_F(EditorRouteTest, LeavingClosesTheModelWhichSavesItsPendingChange) {
    const ProjectStore::Entry entry = writeLibraryTake();
    showRoot();
    EditorView& view = openRoute(entry);
    ASSERT_TRUE(eventually([&] { return view.editor()->isReady(); }));
    QPointer<EditorModel> model(view.editor());
    model->renameProject(QStringLiteral("Renamed before leaving"));
    // The autosave waits on the manual clock, which never moves here.
    ASSERT_EQ(ProjectPackage(entry.package).loadProject().name, entry.project.name);

    view.content()->libraryButton()->click();
    EXPECT_EQ(app.route(), AppRoute::home());
    ASSERT_TRUE(eventually([&] { return !model; }));
    EXPECT_EQ(ProjectPackage(entry.package).loadProject().name, QStringLiteral("Renamed before leaving"));
}

// The screen in the application's window, its quit asked as the entry asks
// it, while the editor exports.
class EditorWindowExportTest : public EditorViewTest {
protected:
    EditorWindowExportTest() : quit(app, [this] { ++quitsDone; }) {}

    void TearDown() override {
        // The export ends before the window (and the screen) goes.
        if (routed && routed->editor() && !routed->editor()->exportState().isIdle()) {
            routed->editor()->cancelExport();
            EXPECT_TRUE(eventually([&] { return app.exports().isEmpty(); }));
        }
        window.reset();
    }

    // The window on the editor of a take long enough to outlast the test's
    // steps, its export started through the sheets and running.
    ExportProgressSheet& startExport() {
        RouteScreens screens;
        screens.editor = [this](AppModel& model, const ProjectStore::Entry& entry) -> QWidget* {
            auto* view = new EditorView(model, entry, services());
            routed = view;
            return view;
        };
        TakeLayout layout;
        layout.duration = 30;
        const ProjectStore::Entry entry = writeLibraryTake(layout);
        window = std::make_unique<MainWindow>(app, fixture.desktop, std::move(screens));
        QObject::connect(window.get(), &MainWindow::contentShown, &quit, &DeferredQuit::setWindowShown);
        QObject::connect(window.get(), &MainWindow::quitRequested, &quit, &DeferredQuit::requestQuit);
        quit.setAlertParent(window.get());
        window->show();
        app.setRoute(AppRoute::editor(entry.project.id));
        EXPECT_TRUE(eventually([&] { return routed && routed->editor() && routed->editor()->isReady(); }));
        for (QAction* action : allMenuCommands())
            enabledBefore[action] = action->isEnabled();
        saveAnswer = QDir(libraryPath()).filePath(QStringLiteral("Exports/Lesson.mp4"));
        EditorContent& content = *routed->content();
        content.exportButton()->click();
        EXPECT_TRUE(content.exportOptionsSheet());
        content.exportOptionsSheet()->exportButton()->click();
        EXPECT_TRUE(content.exportProgressSheet());
        EXPECT_TRUE(eventually([&] { return !app.exports().isEmpty(); }));
        return *content.exportProgressSheet();
    }

    QAction* command(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }

    // Every command in the menu bar's menus, the screen's included.
    QList<QAction*> allMenuCommands() const {
        QList<QAction*> found;
        for (QAction* title : window->menuBar()->actions())
            if (title->menu())
                for (QAction* action : title->menu()->actions())
                    if (!action->isSeparator())
                        found.append(action);
        return found;
    }

    // Opens the menu titled `title` with a click on the menu bar and clicks
    // its command `text`, as a person does with the pointer.
    void chooseWithThePointer(const QString& title, const QString& text) {
        QMenuBar* bar = window->menuBar();
        QAction* menuTitle = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == title)
                menuTitle = action;
        ASSERT_TRUE(menuTitle) << title.toStdString();
        // Through the windows, as the platform delivers clicks: a window
        // blocked by a modal one does not get them.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(window.get(), bar->actionGeometry(menuTitle).center()));
        QMenu* open = nullptr;
        ASSERT_TRUE(eventually([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }))
            << "the menu " << title.toStdString() << " does not open";
        QAction* chosen = nullptr;
        for (QAction* action : open->actions())
            if (action->text() == text)
                chosen = action;
        ASSERT_TRUE(chosen) << text.toStdString();
        QTest::mouseClick(open->windowHandle(), Qt::LeftButton, {}, open->actionGeometry(chosen).center());
    }

    DeferredQuit quit;
    int quitsDone = 0;
    std::unique_ptr<MainWindow> window;
    QPointer<EditorView> routed;
    std::map<QAction*, bool> enabledBefore;
};

TEST_F(EditorWindowExportTest, FileQuitIsReachableWithThePointerWhileTheSheetBlocksTheEditor) {
    ExportProgressSheet& sheet = startExport();
    EditorContent& content = *routed->content();

    // The editor and every command acting on it or leaving it are out of
    // reach; a screen reader still finds the editor's controls by name.
    EXPECT_FALSE(content.isEnabled());
    EXPECT_TRUE(sheet.isEnabled());
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    QAccessibleInterface* exportButton = QAccessible::queryAccessibleInterface(content.exportButton());
    ASSERT_TRUE(exportButton);
    EXPECT_EQ(exportButton->text(QAccessible::Name), QStringLiteral("Export"));
    EXPECT_TRUE(exportButton->state().disabled);
    EXPECT_EQ(accessibleNameOf(content.renameButton()), QStringLiteral("Rename"));
    for (QAction* action : allMenuCommands()) {
        const bool kept = action == command("quit") || action == command("about");
        EXPECT_EQ(action->isEnabled(), kept) << action->text().toStdString();
    }
    // File › Quit with the pointer asks; Continue Exporting changes nothing.
    ASSERT_NO_FATAL_FAILURE(chooseWithThePointer(QStringLiteral("&File"), QStringLiteral("Quit Rendivo")));
    ASSERT_TRUE(eventually([&] { return quit.exportAlert() && quit.exportAlert()->isVisible(); }))
        << "File › Quit did not ask";
    EXPECT_TRUE(quit.exportAlert()->text().endsWith(QStringLiteral("is still exporting.")))
        << quit.exportAlert()->text().toStdString();
    quit.exportAlert()->escapeButton()->click();
    EXPECT_TRUE(eventually([&] { return !quit.exportAlert(); }));
    EXPECT_EQ(quitsDone, 0);
    EXPECT_FALSE(app.exports().isEmpty());

    // Ctrl+Q from the sheet, which has the keys, asks too.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(sheet.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return quit.exportAlert() != nullptr; })) << "Ctrl+Q over the sheet did not ask";
    quit.exportAlert()->escapeButton()->click();
    EXPECT_TRUE(eventually([&] { return !quit.exportAlert(); }));

    // Neither the keys of the window nor its close reach the editor.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->windowHandle(), Qt::Key_F2);
    EXPECT_FALSE(content.renameSheet());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    // Once the sheet goes, everything is as its owners have it.
    sheet.cancelButton()->click();
    ASSERT_TRUE(eventually([&] { return !content.exportProgressSheet() && app.exports().isEmpty(); }));
    EXPECT_TRUE(content.isEnabled());
    for (QAction* action : allMenuCommands())
        EXPECT_EQ(action->isEnabled(), enabledBefore.at(action)) << action->text().toStdString();
    EXPECT_EQ(quitsDone, 0);
}

TEST_F(EditorWindowExportTest, CommandsChangedByTheirOwnersWhileBlockedComeBackAsTheOwnersLeftThem) {
    ExportProgressSheet& sheet = startExport();
    EditorContent& content = *routed->content();
    QAction* newRecording = command("newRecording");
    ASSERT_TRUE(newRecording);
    newRecording->setEnabled(false);  // as the recorder's state would
    EXPECT_FALSE(newRecording->isEnabled());
    QAction* library = command("library");
    library->setEnabled(true);
    EXPECT_FALSE(library->isEnabled()) << "the block holds over its owner's enabling";

    sheet.cancelButton()->click();
    ASSERT_TRUE(eventually([&] { return !content.exportProgressSheet(); }));
    EXPECT_FALSE(newRecording->isEnabled());
    EXPECT_TRUE(library->isEnabled());
    EXPECT_TRUE(command("settings")->isEnabled());
}

}  // namespace
}  // namespace rendivo::test
