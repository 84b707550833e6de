/*
 * Drives ContentView, the widget that shows one screen for the model's current route, and checks
 * what it shows as the route, palette and model state change. Each fixture builds an AppModel from
 * AppFixture and a shown ContentView over it with the default screens. Tests then change the
 * route, the presented error or the recording notice on the model, and read back currentScreen()
 * or currentAlert(). Alerts are answered by clicking a button by its caption. The tests then check
 * that the matching model state was cleared and whether the fake desktop was called. The
 * unread-library tests build their own fixture because the bad index must be on disk before the
 * model is built.
 */
#include "AppFixture.h"
#include "StyleTestSupport.h"

#include "app/ContentView.h"
#include "app/RendivoPalette.h"
#include "model/Json.h"
#include "storage/ProjectStore.h"
#include <QTest>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace rendivo::test {
namespace {

// Collects the alert's button captions and sorts them, so they compare with a case's sorted
// expectedButtons whatever order the box lays its buttons out in.
QStringList alertButtonTexts(QMessageBox* alert) {
    QStringList texts;
    for (QAbstractButton* button : alert->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

// Clicks the first button whose caption matches text exactly. FAIL() returns only from this
// helper, so the calling test goes on and its later checks report what followed.
void press(QMessageBox* alert, const QString& text) {
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == text) {
            button->click();
            return;
        }
    FAIL() << "no button " << text.toStdString();
}

// Members are built in declaration order: app first, then the model reference from app.build(),
// then the view. The model is therefore ready when the view is constructed over it.
class ContentViewTest : public ::testing::Test {
protected:
    // The view is shown at once, so every test starts from the home screen and sees any alert the
    // model already asks for.
    ContentViewTest() : model(app.build()), view(model, app.desktop, RouteScreens{}) { view.show(); }

    AppFixture app;
    AppModel& model;
    ContentView view;
};

// Each setRoute swaps the screen without waiting. A count() of one after three routes shows the
// view keeps only the current screen, not one per route visited.
TEST_F(ContentViewTest, ShowsTheScreenOfTheRoute) {
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("home"));
    model.setRoute(AppRoute::newRecording());
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("newRecording"));
    model.setRoute(AppRoute::permissions());
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("permissions"));
    EXPECT_EQ(view.count(), 1);
}

// The home factory given here replaces the default home screen, and the view calls it with the
// model when it shows that route.
TEST_F(ContentViewTest, RouteScreensComeFromTheFactory) {
    RouteScreens screens;
    screens.home = [](AppModel&) {
        auto* screen = new QWidget;
        screen->setObjectName(QStringLiteral("library browser"));
        return screen;
    };
    ContentView other(model, app.desktop, screens);
    EXPECT_EQ(other.currentScreen()->objectName(), QStringLiteral("library browser"));
}

// The parent's palette is changed after the view is built. The screen's Highlight must follow the
// new appearance's accent, so the tint is worked out again on each palette change, not only at
// construction.
TEST_F(ContentViewTest, ScreensTakeTheAccentOfTheAppearanceAsTint) {
    QWidget window;
    window.setPalette(lightPalette());
    ContentView light(model, app.desktop, RouteScreens{}, &window);
    EXPECT_EQ(light.currentScreen()->palette().color(QPalette::Highlight),
              RendivoPalette::color(RendivoPalette::Name::accent, lightPalette()));
    window.setPalette(darkPalette());
    EXPECT_EQ(light.currentScreen()->palette().color(QPalette::Highlight),
              RendivoPalette::color(RendivoPalette::Name::accent, darkPalette()));
    // Every other role still follows the window.
    EXPECT_EQ(light.palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
}

// A fresh random id matches no project, so the editor route first shows the not-found screen with
// its single label. The model returns home only later, so qWaitFor runs the event loop until the
// route changes.
TEST_F(ContentViewTest, UnknownProjectShowsNotFoundAndGoesHome) {
    model.setRoute(AppRoute::editor(QUuid::createUuid()));
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("projectNotFound"));
    const QList<QLabel*> labels = view.currentScreen()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Project not found"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.route() == AppRoute::home(); }));
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("home"));
}

// Removing the entry while the editor shows it switches to the not-found screen at once, with no
// route change. The route then goes home just as for an unknown id.
TEST_F(ContentViewTest, EditorShowsTheProjectUntilItGoesAway) {
    const RecordingProject project = app.addProject(QStringLiteral("Lesson one"));
    model.setRoute(AppRoute::editor(project.id));
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("editor"));
    QList<QPushButton*> buttons = view.currentScreen()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Back to Library"));
    EXPECT_FALSE(view.currentScreen()->findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(view.currentScreen()->findChildren<QLabel*>()[0]->text(), QStringLiteral("Lesson one"));

    model.projectStore().removeEntry(project.id);
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("projectNotFound"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.route() == AppRoute::home(); }));
}

// One presented error and the buttons its alert must offer. Only the screen-recording denial
// offers Open Settings besides OK.
struct ErrorAlertCase {
    std::string_view name;
    RendivoError error;
    QStringList expectedButtons;  // sorted
};

const ErrorAlertCase kErrorAlertCases[] = {
    {"ScreenRecordingOffersSettings", RendivoError::screenRecordingPermissionDenied(),
     {QStringLiteral("OK"), QStringLiteral("Open Settings")}},
    {"CameraOnlyOK", RendivoError::cameraPermissionDenied(), {QStringLiteral("OK")}},
    {"MicrophoneOnlyOK", RendivoError::microphonePermissionDenied(), {QStringLiteral("OK")}},
    {"NoSuggestion", RendivoError::noDisplayAvailable(), {QStringLiteral("OK")}},
};

class ErrorAlert : public ContentViewTest, public ::testing::WithParamInterface<ErrorAlertCase> {};

// The expected text is the description alone, or the description, a blank line and the suggestion
// when there is one. Pressing OK must clear the error without any desktop call.
TEST_P(ErrorAlert, ShowsDescriptionSuggestionAndButtons) {
    const ErrorAlertCase& c = GetParam();
    model.setPresentedError(c.error);
    QMessageBox* alert = view.currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(alertButtonTexts(alert), c.expectedButtons);
    const std::optional<QString> suggestion = c.error.recoverySuggestion();
    EXPECT_EQ(alert->text(), suggestion ? c.error.errorDescription() + QStringLiteral("\n\n") + *suggestion
                                        : c.error.errorDescription());
    press(alert, QStringLiteral("OK"));
    EXPECT_FALSE(model.presentedError().has_value());
    EXPECT_TRUE(app.desktop.calls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ContentView, ErrorAlert, ::testing::ValuesIn(kErrorAlertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Open Settings asks the fake desktop for the screen-recording settings and clears the error. The
// desktop's answer then comes up as a new alert of its own.
TEST_F(ContentViewTest, OpenSettingsAsksTheDesktopAndShowsItsAnswer) {
    ASSERT_FALSE(RendivoError::noDisplayAvailable().recoverySuggestion().has_value());
    app.desktop.setSettingsAnswer(QStringLiteral("Log in with an X11 session."));
    model.setPresentedError(RendivoError::screenRecordingPermissionDenied());
    press(view.currentAlert(), QStringLiteral("Open Settings"));
    EXPECT_EQ(app.desktop.calls(), QStringList{QStringLiteral("openSettings screenRecording")});
    EXPECT_FALSE(model.presentedError().has_value());
    ASSERT_NE(view.currentAlert(), nullptr);
    EXPECT_EQ(view.currentAlert()->text(), QStringLiteral("Log in with an X11 session."));
}

// With both set, the error's alert comes first. Dismissing it clears only the error, and the
// notice's alert follows with its blank line kept.
TEST_F(ContentViewTest, NoticeAndErrorTogetherAreBothShownEachClearedByItsOwnDismissal) {
    model.setPresentedError(RendivoError::cameraPermissionDenied());
    model.setRecordingNotice(QStringLiteral("one\n\ntwo"));
    QMessageBox* first = view.currentAlert();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Something went wrong"));
    press(first, QStringLiteral("OK"));
    EXPECT_FALSE(model.presentedError().has_value());
    EXPECT_EQ(model.recordingNotice(), QStringLiteral("one\n\ntwo"));

    QMessageBox* second = view.currentAlert();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Recording saved with a note"));
    EXPECT_EQ(second->text(), QStringLiteral("one\n\ntwo"));
    press(second, QStringLiteral("OK"));
    EXPECT_FALSE(model.recordingNotice().has_value());
    EXPECT_EQ(view.currentAlert(), nullptr);
}

// A save the store leaves undone, since another program wrote the project
// since this copy was read, is said in an alert; an editor saving the same
// copy again after each change gets that one alert, not one per save.
TEST_F(ContentViewTest, WriteLeftUndoneForAnotherProgramIsSaidOnce) {
    // The copy written over the project file is dated five seconds before ours, yet both saves are
    // still refused because the file changed since it was read.
    const RecordingProject ours = app.addProject(QStringLiteral("Lesson"));
    const std::optional<ProjectStore::Entry> listed = model.projectStore().entry(ours.id);
    ASSERT_TRUE(listed);
    RecordingProject theirs = listed->project;
    theirs.name = QStringLiteral("Lesson, renamed elsewhere");
    theirs.modifiedAt = theirs.modifiedAt.addSecs(-5);
    QFile file(listed->package.projectFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json::encodeDocument(theirs));
    file.close();

    RecordingProject edited = listed->project;
    edited.edit.trimStart = 1.0;
    EXPECT_EQ(model.projectStore().save(edited, listed->package), ProjectStore::SaveOutcome::refused);
    EXPECT_EQ(model.projectStore().save(edited, listed->package), ProjectStore::SaveOutcome::refused);
    QMessageBox* alert = view.currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Something went wrong"));
    // The alert names the project by the name now on disk, not by the name in the copy being
    // saved.
    EXPECT_EQ(alert->text(),
              QStringLiteral("“Lesson, renamed elsewhere” was changed by another program, so these changes were not saved."));
    press(alert, QStringLiteral("OK"));
    EXPECT_EQ(view.currentAlert(), nullptr);
    // After the refusal, the store's entry holds the other program's copy.
    EXPECT_EQ(model.projectStore().entry(ours.id)->project.name, theirs.name) << "the person sees the newer project";
}

// A library whose folders could not be read this time says so once, over
// the home screen, and that nothing was changed.
QByteArray readAll(const QString& path) {
    // A path that cannot be opened, such as the folder one case puts in the index's place, reads
    // as empty bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands where "library.json" should be, and what the alert must say of it.
struct UnreadIndexCase {
    // make puts something bad at the index path. says is a phrase, read as UTF-8, that the alert
    // text must contain.
    const char* name;
    std::function<void(const QString& indexPath)> make;
    const char* says;
};

class ContentViewOfAnUnreadLibrary : public ::testing::TestWithParam<UnreadIndexCase> {};

// The bad index is made before build(), so the model's first read of the library meets it. before
// keeps the file's bytes, empty when a folder stands there, to prove later writes left it alone.
TEST_P(ContentViewOfAnUnreadLibrary, SaysOnceWhyTheFoldersWereNotRead) {
    AppFixture app;
    const QString indexPath = app.dir.filePath(QStringLiteral("Library/library.json"));
    QDir().mkpath(QFileInfo(indexPath).path());
    GetParam().make(indexPath);
    const QByteArray before = QFileInfo(indexPath).isFile() ? readAll(indexPath) : QByteArray();
    AppModel& model = app.build();
    ContentView view(model, app.desktop, RouteScreens{});
    view.show();
    QMessageBox* alert = view.currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Folders not read"));
    EXPECT_TRUE(alert->text().contains(QStringLiteral("Nothing was changed"))) << alert->text().toStdString();
    EXPECT_TRUE(alert->text().contains(QString::fromUtf8(GetParam().says))) << alert->text().toStdString();
    EXPECT_EQ(alertButtonTexts(alert), QStringList{QStringLiteral("OK")});
    press(alert, QStringLiteral("OK"));
    EXPECT_EQ(view.currentAlert(), nullptr);

    // Creating a folder makes the store change the library. That must neither raise a second alert
    // nor write over the index it could not read.
    model.projectStore().createFolder(QStringLiteral("Maths"));
    EXPECT_EQ(view.currentAlert(), nullptr) << "told once";
    if (QFileInfo(indexPath).isFile())
        EXPECT_EQ(readAll(indexPath), before) << "nothing replaced it";
    else
        EXPECT_TRUE(QFileInfo(indexPath).isDir()) << "nothing replaced it";
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ContentViewOfAnUnreadLibrary,
    ::testing::Values(
        // A folder in its place: no read can open it.
        UnreadIndexCase{"NotOpened", [](const QString& path) { QDir().mkpath(path); }, "could not open"},
        UnreadIndexCase{"Damaged",
                        [](const QString& path) {
                            QFile file(path);
                            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                            // The JSON is cut off inside an object, so it cannot be parsed.
                            file.write(R"({"collections": [{"id": )");
                        },
                        "is damaged"},
        UnreadIndexCase{"TooLarge",
                        [](const QString& path) {
                            QFile file(path);
                            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                            // The file is exactly kLibraryIndexLimit bytes, and this case expects
                            // that size to be refused already.
                            ASSERT_TRUE(file.resize(ProjectStore::kLibraryIndexLimit));  // sparse: costs no disk
                        },
                        "larger than Rendivo reads"}),
    [](const ::testing::TestParamInfo<UnreadIndexCase>& info) { return std::string(info.param.name); });

// The quit note starts hidden and follows setQuitNoteVisible both ways.
TEST_F(ContentViewTest, QuitNoteShowsWhileAQuitWaits) {
    EXPECT_FALSE(view.isQuitNoteVisible());
    view.setQuitNoteVisible(true);
    EXPECT_TRUE(view.isQuitNoteVisible());
    view.setQuitNoteVisible(false);
    EXPECT_FALSE(view.isQuitNoteVisible());
}

}  // namespace
}  // namespace rendivo::test
