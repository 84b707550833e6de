#include "EditorScreenFixture.h"
#include "editor/GatedProbe.h"

#include "app/ContentView.h"
#include "editor_ui/TransportBar.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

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

}  // namespace
}  // namespace rendivo::test
