/*
 * Drives the HomeView widget over the AppModel built by AppFixture, whose fake desktop and
 * permission probe are read back by the tests. Projects are made either through the store or as
 * bare project.json folders that only a scan finds. open() shows the view and waits for the rescan
 * that starts once the view is painted. Helpers find folder rows by title, click them, and send
 * synthetic drag-and-drop events to the list's viewport. The tests cover scan timing, false empty
 * claims, staged card creation, search and sort, banners, folders, sheets, refusals during a take,
 * and the Return key.
 */
#include "AppFixture.h"
#include "HomeTestSupport.h"
#include "ScanStartWatch.h"

#include "app/FolderListView.h"
#include "app/HomeView.h"
#include "app/ImageLibrarySheet.h"
#include "app/ProjectCard.h"
#include "app/RenameSheet.h"
#include "app/RendivoPalette.h"
#include "app/SidebarRow.h"
#include "model/Json.h"
#include "projectfixture/ProjectFixture.h"

#include <QAccessible>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Searches every descendant push button and returns the first whose text matches exactly, or
// nullptr.
QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The texts of every push button inside the banner, in the order findChildren returns them.
QStringList bannerButtonTexts(QWidget* banner) {
    QStringList texts;
    for (QPushButton* button : banner->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

QString bannerText(QWidget* banner) { return banner->findChild<QLabel*>(QStringLiteral("bannerText"))->text(); }

class HomeViewTest : public ::testing::Test {
protected:
    // model is a reference into the AppModel that app builds, so app must stay declared before
    // model.
    HomeViewTest() : model(app.build()) {}

    QString projectsFolder() const { return QDir(model.settings().libraryDirectoryPath()).filePath("Projects"); }

    // A higher minute is newer: minute 1 is 99 minutes ago and minute 3 is 97 minutes ago. The
    // project is created through the store.
    RecordingProject addProject(const QString& name, int minute) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = name;
        project.createdAt = QDateTime::currentDateTimeUtc().addSecs(60 * (minute - 100));
        project.modifiedAt = project.createdAt;
        project.duration = 12;
        project.media.screen = QStringLiteral("screen.mov");
        model.projectStore().createProject(project);
        return project;
    }

    // A project folder as the scan finds it, with only its "project.json".
    void writeProjectFile(const QString& name, const QDateTime& createdAt) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = name;
        project.createdAt = createdAt;
        project.modifiedAt = createdAt;
        project.duration = 12;
        project.media.screen = QStringLiteral("screen.mov");
        const QString folder = QDir(projectsFolder()).filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        saveProject(folder, project);
    }

    // The spy exists before the view, so it sees both the start and the end of the rescan. Waiting
    // for at least two changes and a finished load gives up after 20 s.
    void open(QSize size = QSize(1180, 760)) {
        const QSignalSpy loading(&model.projectStore(), &ProjectStore::isLoadingChanged);
        view = std::make_unique<HomeView>(model, app.desktop);
        view->resize(size);
        view->show();
        // The screen's rescan starts once it is painted: its start and its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return loading.count() >= 2 && !model.projectStore().isLoading(); }, 20000));
    }

    // The folder row titled `title`; invalid when there is none.
    QModelIndex folderIndex(const QString& title) const {
        // Searches column 0's display text row by row and returns the first match. An invalid
        // index means no row has that title.
        const QAbstractItemModel& rows = *view->folderList()->model();
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.index(row, 0).data().toString() == title)
                return rows.index(row, 0);
        return {};
    }

    std::optional<int> folderCount(const QString& title) const {
        const QVariant count = folderIndex(title).data(FolderListModel::CountRole);
        // An invalid index yields an invalid QVariant, so a missing row also gives nullopt rather
        // than a count of 0.
        return count.isValid() ? std::optional<int>(count.toInt()) : std::nullopt;
    }

    bool isFolderSelected(const QString& title) const {
        const QModelIndex index = folderIndex(title);
        return index.isValid() && view->folderList()->selectionModel()->isSelected(index);
    }

    // Where the row lies in the list's viewport, scrolled into view first.
    QPoint folderRowCentre(const QModelIndex& index) const {
        view->folderList()->scrollTo(index);
        return view->folderList()->visualRect(index).center();
    }

    void clickFolder(const QString& title) {
        const QModelIndex index = folderIndex(title);
        ASSERT_TRUE(index.isValid()) << "no folder row " << title.toStdString();
        QTest::mouseClick(view->folderList()->viewport(), Qt::LeftButton, {}, folderRowCentre(index));
    }

    // Drops `text` where the list shows the row at `index` now; answers
    // whether it was taken.
    bool dropOnRow(const QModelIndex& index, const QString& text) {
        // The events go straight to the viewport, at the row's centre in viewport coordinates. The
        // drop is sent only if the move was accepted, so a refused hover answers false.
        QWidget* viewport = view->folderList()->viewport();
        const QPoint at = view->folderList()->visualRect(index).center();
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }

    bool dropOnFolder(const QString& title, const QString& text) {
        // ADD_FAILURE records a missing row but lets the caller's expectations carry on.
        const QModelIndex index = folderIndex(title);
        if (!index.isValid()) {
            ADD_FAILURE() << "no folder row " << title.toStdString();
            return false;
        }
        // Scrolling first puts the row's visual rect inside the viewport where the events are
        // sent.
        view->folderList()->scrollTo(index);
        return dropOnRow(index, text);
    }

    QStringList cardNames() const {
        QStringList names;
        // The cards in the grid's order, by project name.
        for (ProjectCard* card : view->cards())
            names << card->entry().project.name;
        return names;
    }

    AppFixture app;
    AppModel& model;
    std::unique_ptr<HomeView> view;
};

TEST_F(HomeViewTest, RescanStartsOnceTheScreenIsPaintedAndShowsItsCards) {
    writeProject(QDir(projectsFolder()).filePath(QStringLiteral("Take")), TakeLayout{});
    // The view is built but not yet shown, so no paint has happened.
    view = std::make_unique<HomeView>(model, app.desktop);
    view->resize(1180, 760);
    // The watch is set up before the first show, so it records how many paints came before the
    // scan started.
    const ScanStartWatch watch(*view, model.projectStore());
    QCoreApplication::processEvents();
    // After processing events with the view still hidden, no scan may be running.
    EXPECT_FALSE(model.projectStore().isLoading()) << "the rescan waits for the screen's first frame";

    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->cards().size() == 1; }));
    ASSERT_TRUE(watch.paintsAtScanStart().has_value());
    // At least one paint must precede the scan's start.
    EXPECT_GT(*watch.paintsAtScanStart(), 0);
}

namespace {

// What each painted frame of the home screen said about the library: the
// "All Projects" count and the empty state's title, at every paint of the
// row and of the empty state.
class ClaimWatch : public QObject {
public:
    // Installed on the application, so it sees the paint events of every object, including the row
    // and the empty state.
    ClaimWatch() { QCoreApplication::instance()->installEventFilter(this); }

    QStringList paintedCounts;  // "none" for a row without a count
    QStringList paintedEmptyTitles;
    // What an assistive tool read of the row at each of its paints.
    QStringList accessibleTexts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // It only observes: returning false lets each paint go ahead.
        if (event->type() != QEvent::Paint)
            return false;
        if (auto* row = qobject_cast<SidebarRow*>(watched); row && row->title() == QStringLiteral("All Projects")) {
            // An unknown count is recorded as "none", so the list can tell unknown apart from a
            // real 0.
            paintedCounts << (row->count() ? QString::number(*row->count()) : QStringLiteral("none"));
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row))
                accessibleTexts << accessible->text(QAccessible::Name) + QLatin1Char('|') +
                                       accessible->text(QAccessible::Description);
        }
        // The empty state's title as it was at each paint, even when that text is empty.
        if (watched->objectName() == QStringLiteral("emptyState"))
            paintedEmptyTitles << static_cast<QWidget*>(watched)->findChild<QLabel*>("emptyTitle")->text();
        return false;
    }
};

}  // namespace

// The launch paints the screen before the library's scan ends: no frame
// may tell a person with projects that the library is empty, nor tell it
// to an assistive tool, until the cards come.
TEST_F(HomeViewTest, NoFrameClaimsAnEmptyLibraryBeforeTheScanHasListedIt) {
    // The files are on disk before the view exists, so only the scan can list them.
    for (const QString& name : {QStringLiteral("Take 1"), QStringLiteral("Take 2"), QStringLiteral("Take 3")})
        writeProjectFile(name, QDateTime::currentDateTimeUtc());
    // Created before the view, so the very first paints are recorded.
    const ClaimWatch watch;
    view = std::make_unique<HomeView>(model, app.desktop);
    view->resize(1180, 760);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->cards().size() == 3; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.paintedCounts.endsWith(QStringLiteral("3")); }, 20000));
    EXPECT_TRUE(watch.paintedEmptyTitles.isEmpty()) << watch.paintedEmptyTitles.join(' ').toStdString();
    // The pattern matches any recorded count that is not exactly "none" or "3". For example, a
    // painted "0" or "2" would be a false claim.
    const QStringList untrue = watch.paintedCounts.filter(QRegularExpression(QStringLiteral("^(?!none$|3$)")));
    EXPECT_TRUE(untrue.isEmpty()) << "painted counts: " << watch.paintedCounts.join(' ').toStdString();
    // Any digit in the accessible name or description would be a count read out before the
    // listing.
    const QStringList counted = watch.accessibleTexts.filter(QRegularExpression(QStringLiteral("\\d")));
    EXPECT_TRUE(counted.isEmpty()) << counted.join(' ').toStdString();
    // Hidden labels must also be empty, since an assistive tool can still read them.
    for (const QLabel* text : view->emptyState()->findChildren<QLabel*>())
        EXPECT_TRUE(text->text().isEmpty()) << "an assistive tool reads hidden texts: " << text->objectName().toStdString();
}

// A large library: the first cards come at once, the rest in later turns
// of the event loop, all of them in the grid's order; a change of the grid
// meanwhile leaves no card of the previous content behind.
TEST_F(HomeViewTest, ALargeLibraryShowsItsFirstCardsAtOnceAndTheRestAfter) {
    // More projects than the first group and two later groups hold, so at least three later turns
    // are needed.
    const int count = HomeView::kFirstCards + 2 * HomeView::kLaterCards + 5;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList newestFirst;
    for (int i = 0; i < count; ++i) {
        // The later the higher the number: the name order is the other way round.
        writeProjectFile(QStringLiteral("Take %1").arg(i), now.addSecs(i));
        newestFirst.prepend(QStringLiteral("Take %1").arg(i));
    }
    view = std::make_unique<HomeView>(model, app.desktop);
    view->resize(1180, 760);
    bool firstCardsAtOnce = false;
    // At each entriesChanged emission, this records whether the view holds exactly kFirstCards
    // cards at that moment; the last emission sets the final value.
    QObject::connect(&model.projectStore(), &ProjectStore::entriesChanged, view.get(),
                     [&] { firstCardsAtOnce = int(view->cards().size()) == HomeView::kFirstCards; });
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(view->cards().size()) == count; }, 20000));
    EXPECT_TRUE(firstCardsAtOnce);
    EXPECT_EQ(cardNames(), newestFirst);
    // The All Projects row counts every project, whether or not its card exists yet.
    EXPECT_EQ(view->libraryRows().front()->count(), count);

    // The sort changes while the groups of the new order are still to come;
    // then the search, before they are all made.
    view->sortPicker()->setCurrentText(QStringLiteral("Name"));
    // Changing the sort rebuilds the grid at once with only the first group.
    EXPECT_EQ(int(view->cards().size()), HomeView::kFirstCards);
    view->searchField()->setText(QStringLiteral("Take 1"));
    // The matches are names containing "Take 1", such as Take 1, Take 10 and Take 100.
    QStringList matching = newestFirst.filter(QStringLiteral("Take 1"));
    QCollator collator(QLocale(QLocale::English));
    // Numeric mode compares digits by value, so Take 1 comes before Take 10, which comes before
    // Take 100, matching the Name sort.
    collator.setNumericMode(true);
    std::sort(matching.begin(), matching.end(), collator);
    // There must be more matches than the first group, so later groups are still needed.
    ASSERT_GT(matching.size(), HomeView::kFirstCards);
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(view->cards().size()) >= int(matching.size()); }, 20000));
    QTest::qWait(50);  // the groups of the names' order would come meanwhile
    // An exact comparison, so a card from the name-sorted, unfiltered groups would show up as a
    // mismatch.
    EXPECT_EQ(cardNames(), matching);
}

TEST_F(HomeViewTest, EmptyLibraryShowsItsEmptyStates) {
    open();
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("All Projects"));
    const std::vector<SidebarRow*> rows = view->libraryRows();
    // Only All Projects and Recent are library rows. Recent shows no count.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->title(), QStringLiteral("All Projects"));
    EXPECT_EQ(rows[0]->count(), 0);
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_EQ(rows[1]->count(), std::nullopt);
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->findChild<QLabel*>("emptyTitle")->text(), QStringLiteral("Record your first clip."));
    EXPECT_EQ(view->findChild<QLabel*>("emptyMessage")->text(),
              QStringLiteral("Your recordings appear here and stay editable."));
    EXPECT_TRUE(view->folderHint()->isVisible());
    EXPECT_EQ(view->folderHint()->text(), QStringLiteral("Drag a project onto a folder to file it."));
    EXPECT_EQ(view->folderButton()->toolTip(), QStringLiteral("Show recordings folder"));

    rows[1]->click();
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Recent"));
    EXPECT_EQ(view->findChild<QLabel*>("emptyTitle")->text(), QStringLiteral("Nothing recent."));
    EXPECT_FALSE(view->findChild<QLabel*>("emptyMessage")->isVisible());

    view->folderButton()->click();
    // The fake desktop records each call, so the recordings folder must be opened exactly once, at
    // the projects path.
    EXPECT_EQ(app.desktop.calls(), QStringList{QStringLiteral("showInFolder ") + projectsFolder()});
}

TEST_F(HomeViewTest, GridFollowsSearchAndSort) {
    // Demo is the newest (minute 3), so the default newest-first order starts with it.
    addProject(QStringLiteral("Take 10"), 1);
    addProject(QStringLiteral("Take 2"), 2);
    addProject(QStringLiteral("Demo"), 3);
    open();
    EXPECT_EQ(cardNames(), (QStringList{"Demo", "Take 2", "Take 10"}));
    view->sortPicker()->setCurrentText(QStringLiteral("Name"));
    // By name, digits compare by value, so Take 2 still comes before Take 10, and the order
    // happens to stay the same.
    EXPECT_EQ(cardNames(), (QStringList{"Demo", "Take 2", "Take 10"}));
    QTest::keyClicks(view->searchField(), QStringLiteral("take"));
    EXPECT_EQ(cardNames(), (QStringList{"Take 2", "Take 10"}));
    view->searchField()->setText(QStringLiteral("nothing"));
    EXPECT_TRUE(view->cards().empty());
    EXPECT_EQ(view->findChild<QLabel*>("emptyTitle")->text(), QStringLiteral("No matching projects."));
    // The count stays at the whole library despite the search.
    EXPECT_EQ(view->libraryRows()[0]->count(), 3);
}

TEST_F(HomeViewTest, NewRecordingRefreshesThePermissionsAndRoutes) {
    open();
    EXPECT_TRUE(view->newRecordingButton()->isEnabled());
    // The probe changes after open(), so a denied camera afterwards shows that the key press
    // refreshed the permissions.
    app.probe.setAll(PermissionStatus::denied);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(model.route(), AppRoute::newRecording());
    EXPECT_EQ(model.permissions().status(PermissionKind::camera), PermissionStatus::denied);
}

TEST_F(HomeViewTest, PermissionBannerFollowsTheScreenRecordingStatus) {
    // The statuses are refreshed before the view opens, so the first layout already has the
    // banner.
    app.probe.setAll(PermissionStatus::denied);
    model.permissions().refresh();
    open();
    ASSERT_EQ(view->banners().size(), 1u);
    EXPECT_EQ(bannerText(view->banners()[0]), QStringLiteral("Screen Recording permission is required before recording."));
    EXPECT_EQ(bannerButtonTexts(view->banners()[0]), QStringList{"Review Permissions"});
    buttonNamed(view->banners()[0], QStringLiteral("Review Permissions"))->click();
    EXPECT_EQ(model.route(), AppRoute::permissions());

    app.probe.setAll(PermissionStatus::granted);
    model.permissions().refresh();
    // Refreshing after a grant removes the banner without reopening the view.
    EXPECT_TRUE(view->banners().empty());
}

TEST_F(HomeViewTest, FoldersAreCreatedFiledAndDeleted) {
    const RecordingProject demo = addProject(QStringLiteral("Demo"), 1);
    open();
    view->newFolderButton()->click();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_TRUE(view->sheet()->name().isEmpty());
    // Save is disabled while the name is empty.
    EXPECT_FALSE(view->sheet()->saveButton()->isEnabled());
    QTest::keyClicks(view->sheet()->field(), QStringLiteral("Work"));
    view->sheet()->saveButton()->click();
    EXPECT_FALSE(view->sheet());
    ASSERT_TRUE(folderIndex("Work").isValid());
    EXPECT_TRUE(isFolderSelected("Work"));
    EXPECT_FALSE(view->folderHint()->isVisible());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Work"));
    EXPECT_EQ(view->findChild<QLabel*>("emptyTitle")->text(), QStringLiteral("No projects in this folder."));
    EXPECT_EQ(view->findChild<QLabel*>("emptyMessage")->text(), QStringLiteral("Drag a project here from All Projects."));

    view->libraryRows()[0]->click();
    ASSERT_EQ(view->cards().size(), 1u);
    // The drag data is owned here; its text is what a card drag carries.
    std::unique_ptr<QMimeData> payload(view->cards()[0]->makeDragData());
    // Text that is not a project id is refused and files nothing.
    EXPECT_FALSE(dropOnFolder("Work", QStringLiteral("not a project")));
    EXPECT_EQ(folderCount("Work"), 0);
    EXPECT_TRUE(dropOnFolder("Work", payload->text()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(folderCount("Work"), 1);

    clickFolder("Work");
    ASSERT_EQ(cardNames(), QStringList{"Demo"});
    std::unique_ptr<QMenu> menu(view->cards()[0]->makeContextMenu(nullptr));
    // Remove from Folder sits in the Move to Folder submenu.
    actionNamed(actionNamed(menu.get(), "Move to Folder")->menu(), "Remove from Folder")->trigger();
    EXPECT_EQ(folderCount("Work"), 0);
    EXPECT_TRUE(view->cards().empty());

    // The project is filed again straight through the store, so the folder is not empty when it is
    // deleted.
    model.projectStore().setFolder(demo.id, folderIndex("Work").data(FolderListModel::FolderIDRole).toUuid());
    std::unique_ptr<QMenu> folderMenu(view->makeFolderMenu(model.projectStore().index().collections.front(), nullptr));
    actionNamed(folderMenu.get(), "Delete Folder…")->trigger();
    ASSERT_NE(view->confirmation(), nullptr);
    EXPECT_EQ(view->confirmation()->text(), QStringLiteral("Delete folder “Work”?"));
    EXPECT_EQ(view->confirmation()->informativeText(),
              QStringLiteral("The projects in it are kept and go back to All Projects."));
    buttonNamed(view->confirmation(), QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(view->confirmation());
    ASSERT_TRUE(folderIndex("Work").isValid());

    actionNamed(folderMenu.get(), "Delete Folder…")->trigger();
    buttonNamed(view->confirmation(), QStringLiteral("Delete Folder"))->click();
    // Once the last folder is gone, the list is empty and hidden, the hint returns, and All is
    // selected with the project kept.
    EXPECT_EQ(view->folderList()->model()->rowCount(), 0);
    EXPECT_FALSE(view->folderList()->isVisible());
    EXPECT_TRUE(view->folderHint()->isVisible());
    EXPECT_TRUE(view->libraryRows()[0]->isSelected());
    EXPECT_EQ(cardNames(), QStringList{"Demo"});
}

// A heavy user's folders at the smallest window: every row keeps its own
// height in a list that scrolls below the fixed Library rows and Folders
// header, and the wheel, the keys, a drop and the rename sheet reach the last.
TEST_F(HomeViewTest, HundredsOfFoldersScrollAndAreReachedAtTheSmallestWindow) {
    constexpr int kFolders = 300;
    // Long names in four scripts, one of them right-to-left, test row height and width with text
    // of every direction.
    const QString stems[] = {
        QStringLiteral("Quarterly onboarding walkthrough for the finance team, part"),
        QStringLiteral("季度财务团队入职培训演示录像，包括报销流程与审批系统的完整操作说明，第"),
        QStringLiteral("Ежеквартальное вводное занятие для финансового отдела, часть"),
        QStringLiteral("جولة تعريفية فصلية لفريق المالية حول نظام الموافقات، الجزء"),
    };
    QStringList names;
    for (int i = 0; i < kFolders; ++i) {
        // For example, i = 0 gives the English stem followed by " 1". Names are numbered from 1 to
        // 300.
        names << QStringLiteral("%1 %2").arg(stems[i % 4]).arg(i + 1);
        model.projectStore().createFolder(names.last());
    }
    const RecordingProject demo = addProject(QStringLiteral("Demo"), 1);
    // The smallest window size, where the list has the least room.
    open(QSize(960, 640));
    FolderListView* list = view->folderList();
    const QAbstractItemModel& rows = *list->model();
    ASSERT_EQ(rows.rowCount(), kFolders);
    QWidget* viewport = list->viewport();
    QScrollBar* bar = list->verticalScrollBar();

    // The list lies in the window below the header with its "New Folder"
    // button, shows some rows and scrolls to the others.
    const QRect shown(viewport->mapTo(view.get(), QPoint()), viewport->size());
    const QRect newFolder(view->newFolderButton()->mapTo(view.get(), QPoint()), view->newFolderButton()->size());
    EXPECT_TRUE(view->rect().contains(shown));
    EXPECT_GE(shown.top(), newFolder.bottom());
    const int rowHeight = list->visualRect(rows.index(0, 0)).height();
    EXPECT_GE(rowHeight, view->libraryRows()[0]->sizeHint().height());  // as tall as the Library rows
    EXPECT_GE(shown.height(), 4 * rowHeight);
    EXPECT_TRUE(bar->isVisible());
    // The scroll range plus one viewport height must cover all 300 rows.
    EXPECT_GE(bar->maximum() + viewport->height(), kFolders * rowHeight);
    for (int row = 0; row < kFolders; ++row) {
        const QRect rect = list->visualRect(rows.index(row, 0));
        EXPECT_EQ(rect.height(), rowHeight) << row;
        // Each row starts exactly one row height below the one before.
        EXPECT_EQ(rect.top(), row * rowHeight) << row;  // one below the other, none overlapping
        EXPECT_TRUE(rect.left() >= 0 && rect.right() < viewport->width()) << row;
    }

    // The wheel scrolls to the last row; a drop there files the project and
    // the list stays where it was scrolled.
    std::unique_ptr<QMimeData> payload(view->cards().at(0)->makeDragData());
    // One notch down per wheel event. The cap of 1000 turns keeps a list that never reaches its
    // end from looping forever.
    for (int turn = 0; turn < 1000 && bar->value() < bar->maximum(); ++turn) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_EQ(bar->value(), bar->maximum());
    const QModelIndex last = rows.index(kFolders - 1, 0);
    EXPECT_TRUE(viewport->rect().contains(list->visualRect(last)));
    EXPECT_TRUE(dropOnRow(last, payload->text()));
    // The drop files the project in the last folder, whose count becomes 1.
    EXPECT_EQ(folderCount(names.last()), 1);
    EXPECT_EQ(model.projectStore().index().folderID(demo.id), last.data(FolderListModel::FolderIDRole).toUuid());
    // Filing must not move the scroll position.
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list->visualRect(last).center());
    EXPECT_TRUE(isFolderSelected(names.last()));
    EXPECT_EQ(view->titleLabel()->text(), names.last());
    EXPECT_EQ(cardNames(), QStringList{QStringLiteral("Demo")});

    // The keys: Home, then the arrow down past the first screenful and a
    // page at a time to the last, each row selected and shown.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(view->titleLabel()->text(), names.first());
    EXPECT_EQ(bar->value(), 0);
    // value(0) returns an invalid index, whose row is -1, when nothing is selected.
    const auto selectedRow = [&] { return list->selectionModel()->selectedIndexes().value(0).row(); };
    for (int row = 1; row < 40; ++row) {
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(view->titleLabel()->text(), names[row]);
        ASSERT_EQ(selectedRow(), row);
        // Each step past the first screenful must scroll its row fully into view.
        ASSERT_TRUE(viewport->rect().contains(list->visualRect(rows.index(row, 0)))) << row;
    }
    // At most one page press per folder, in case PageDown stops before the last row.
    for (int pages = 0; pages < kFolders && selectedRow() < kFolders - 1; ++pages) {
        QTest::keyClick(list, Qt::Key_PageDown);
        ASSERT_EQ(view->titleLabel()->text(), names[selectedRow()]);
        ASSERT_TRUE(viewport->rect().contains(list->visualRect(rows.index(selectedRow(), 0)))) << selectedRow();
    }
    EXPECT_EQ(selectedRow(), kFolders - 1);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(view->titleLabel()->text(), names.last());
    EXPECT_TRUE(viewport->rect().contains(list->visualRect(last)));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(view->titleLabel()->text(), names[kFolders - 2]);

    // A new folder comes last, selected and scrolled into view from the top.
    QTest::keyClick(list, Qt::Key_Home);
    // The sheet opens with the list scrolled to the top, so the new last row must be scrolled into
    // view.
    view->newFolderButton()->click();
    ASSERT_NE(view->sheet(), nullptr);
    QTest::keyClicks(view->sheet()->field(), QStringLiteral("Newest"));
    view->sheet()->saveButton()->click();
    ASSERT_EQ(rows.rowCount(), kFolders + 1);
    EXPECT_TRUE(isFolderSelected(QStringLiteral("Newest")));
    EXPECT_TRUE(viewport->rect().contains(list->visualRect(folderIndex(QStringLiteral("Newest")))));

    // The row's context menu renames it; the sheet shows its long name from the start.
    const QModelIndex renamed = folderIndex(names.last());
    const QPoint at = folderRowCentre(renamed);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &menuEvent);
    // The menu the viewport opened is found as a child of the view.
    QMenu* menu = view->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    actionNamed(menu, QStringLiteral("Rename…"))->trigger();
    menu->close();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_EQ(view->sheet()->name(), names.last());
    // Typing then leaves exactly "Archive", so the whole long name is selected with the cursor at
    // its start.
    EXPECT_EQ(view->sheet()->field()->cursorPosition(), 0);
    QTest::keyClicks(view->sheet()->field(), QStringLiteral("Archive"));
    view->sheet()->saveButton()->click();
    EXPECT_EQ(rows.index(renamed.row(), 0).data().toString(), QStringLiteral("Archive"));
}

TEST_F(HomeViewTest, ProjectRenameAndDeleteGoThroughTheirSheets) {
    addProject(QStringLiteral("Demo"), 1);
    open();
    std::unique_ptr<QMenu> menu(view->cards()[0]->makeContextMenu(nullptr));
    actionNamed(menu.get(), "Rename…")->trigger();
    ASSERT_NE(view->sheet(), nullptr);
    EXPECT_EQ(view->sheet()->name(), QStringLiteral("Demo"));
    // Selecting all first makes the typed text replace the old name.
    view->sheet()->field()->selectAll();
    QTest::keyClicks(view->sheet()->field(), QStringLiteral("Lesson"));
    QTest::keyClick(view->sheet()->field(), Qt::Key_Return);
    EXPECT_FALSE(view->sheet());
    // The Return key saves the sheet and does not start a recording.
    EXPECT_EQ(model.route(), AppRoute::home());  // Return in the sheet is the sheet's
    EXPECT_EQ(cardNames(), QStringList{"Lesson"});

    std::unique_ptr<QMenu> again(view->cards()[0]->makeContextMenu(nullptr));
    actionNamed(again.get(), "Delete…")->trigger();
    ASSERT_NE(view->confirmation(), nullptr);
    EXPECT_EQ(view->confirmation()->text(), QStringLiteral("Delete “Lesson”?"));
    EXPECT_EQ(view->confirmation()->informativeText(),
              QStringLiteral("The recording and all of its source files will be moved to the Trash."));
    EXPECT_NE(buttonNamed(view->confirmation(), QStringLiteral("Move to Trash")), nullptr);
    buttonNamed(view->confirmation(), QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(view->confirmation());
    EXPECT_EQ(cardNames(), QStringList{"Lesson"});
    // Cancelling leaves no delete pending in the model.
    EXPECT_FALSE(view->home().pendingDelete());
}

// A second launch shows the library while a take records into one of its
// projects: that card's menus grey renaming and deleting, and a request
// that still gets through is refused with an alert, the folder kept.
TEST_F(HomeViewTest, TheProjectBeingRecordedIsNeitherRenamedNorDeleted) {
    // Live (minute 2) is newer than Other, so it is the first card.
    const RecordingProject recorded = addProject(QStringLiteral("Live"), 2);
    addProject(QStringLiteral("Other"), 1);
    open();
    model.projectStore().setActiveRecordingProjectID(recorded.id);
    // Processing events lets the view react to the active recording before the menus are built.
    QCoreApplication::processEvents();
    ASSERT_EQ(cardNames(), (QStringList{"Live", "Other"}));
    ProjectCard* live = view->cards()[0];
    for (QMenu* menu : {live->makeContextMenu(nullptr), live->makeMoreMenu(nullptr)}) {
        // Each menu is created without a parent and is owned for the length of one loop turn.
        std::unique_ptr<QMenu> owned(menu);
        EXPECT_FALSE(actionNamed(menu, "Rename…")->isEnabled());
        EXPECT_FALSE(actionNamed(menu, "Delete…")->isEnabled());
        EXPECT_TRUE(actionNamed(menu, "Show in Folder")->isEnabled());
    }
    std::unique_ptr<QMenu> other(view->cards()[1]->makeContextMenu(nullptr));
    EXPECT_TRUE(actionNamed(other.get(), "Rename…")->isEnabled());
    EXPECT_TRUE(actionNamed(other.get(), "Delete…")->isEnabled());

    const std::optional<ProjectStore::Entry> entry = model.projectStore().entry(recorded.id);
    ASSERT_TRUE(entry);
    const QString folder = entry->package.directory();
    // Asked of the model directly, as if the greyed menu had been passed by. No confirmation
    // opens; an alert does.
    view->home().requestDelete(*entry);
    EXPECT_FALSE(view->confirmation());
    ASSERT_NE(view->refusalAlert(), nullptr);
    EXPECT_EQ(view->refusalAlert()->text(),
              QStringLiteral("“Live” is being recorded. Stop the recording before you rename it or move it to the Trash."));
    buttonNamed(view->refusalAlert(), QStringLiteral("OK"))->click();
    EXPECT_FALSE(view->refusalAlert());
    // A rename is refused the same way: no sheet opens, and the alert shows again.
    view->home().startRename(*entry);
    EXPECT_FALSE(view->sheet());
    EXPECT_NE(view->refusalAlert(), nullptr);
    // The project's folder is still on disk after both refusals.
    EXPECT_TRUE(QDir(folder).exists());

    // Once the take is over, the same card offers both again.
    model.projectStore().setActiveRecordingProjectID(std::nullopt);
    QCoreApplication::processEvents();
    std::unique_ptr<QMenu> after(view->cards()[0]->makeContextMenu(nullptr));
    EXPECT_TRUE(actionNamed(after.get(), "Rename…")->isEnabled());
    EXPECT_TRUE(actionNamed(after.get(), "Delete…")->isEnabled());
}

// Return is the screen's way to a new recording, but not from the search
// field, where it only ends the typing.
TEST_F(HomeViewTest, ReturnInTheSearchFieldNeverStartsARecording) {
    addProject(QStringLiteral("Take 1"), 1);
    open();
    view->activateWindow();
    view->searchField()->setFocus();
    QTest::keyClicks(view->searchField(), QStringLiteral("take"));
    // Both the main Return key and the keypad Enter are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(view->searchField(), key);
        EXPECT_EQ(model.route(), AppRoute::home());
    }
    // The typed search stays as it was, and so does its result.
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("take"));
    EXPECT_EQ(cardNames(), QStringList{"Take 1"});
}

TEST_F(HomeViewTest, RecoveryBannersOfferOpenOnlyForARecoveredTake) {
    // Two takes left "recording": one with its screen movie, one without.
    const QString kept = QDir(projectsFolder()).filePath(QStringLiteral("Kept"));
    TakeLayout layout;
    layout.duration = 1;
    // Kept is written with its media, then its status is set back to recording.
    RecordingProject recovered = writeProject(kept, layout);
    recovered.name = QStringLiteral("Kept");
    recovered.status = RecordingProject::Status::recording;
    saveProject(kept, recovered);
    RecordingProject broken = recovered;
    broken.id = QUuid::createUuid();
    broken.name = QStringLiteral("Broken");
    // Broken shares Kept's project but has a new id and a folder holding only project.json.
    const QString brokenFolder = QDir(projectsFolder()).filePath(QStringLiteral("Broken"));
    QDir().mkpath(brokenFolder);
    saveProject(brokenFolder, broken);

    model.permissions().refresh();
    open();
    const std::vector<QWidget*> banners = view->banners();
    // Exactly two banners means only the recovery banners are shown, with no permission banner
    // among them.
    ASSERT_EQ(banners.size(), 2u);
    // The order of the two banners is not assumed; Kept's banner is found by its text.
    int recoveredIndex = bannerText(banners[0]).contains(QStringLiteral("Kept")) ? 0 : 1;
    QWidget* keptBanner = banners[recoveredIndex];
    QWidget* brokenBanner = banners[1 - recoveredIndex];
    EXPECT_TRUE(bannerText(keptBanner).startsWith(QStringLiteral("Rendivo recovered “Kept”")));
    EXPECT_EQ(bannerButtonTexts(keptBanner), (QStringList{"Open", "OK"}));
    EXPECT_EQ(bannerButtonTexts(brokenBanner), QStringList{"OK"});
    const QLabel* symbol = brokenBanner->findChild<QLabel*>(QStringLiteral("bannerSymbol"));
    EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("exclamationmark.triangle.fill"));
    // The failed take's symbol is the warning triangle in the palette's destructive colour.
    EXPECT_EQ(symbol->property("symbolColour").value<QColor>(), RendivoPalette::destructive(view.get()));

    buttonNamed(keptBanner, QStringLiteral("Open"))->click();
    EXPECT_EQ(model.route(), AppRoute::editor(recovered.id));
    // Open changes the route to the editor but leaves both banners in place.
    EXPECT_EQ(view->banners().size(), 2u);
    buttonNamed(brokenBanner, QStringLiteral("OK"))->click();
    // OK dismisses only its own banner.
    ASSERT_EQ(view->banners().size(), 1u);
    EXPECT_TRUE(bannerText(view->banners()[0]).contains(QStringLiteral("Kept")));
}

TEST_F(HomeViewTest, WhiteboardImagesOpensAndClosesTheImageSheet) {
    open();
    EXPECT_EQ(view->whiteboardImagesButton()->text(), QStringLiteral("Whiteboard Images"));
    EXPECT_EQ(view->whiteboardImagesButton()->toolTip(),
              QStringLiteral("Images available on the whiteboard while recording"));
    view->whiteboardImagesButton()->click();
    ASSERT_NE(view->imageSheet(), nullptr);
    // With no images, the sheet opens on its empty state.
    EXPECT_TRUE(view->imageSheet()->showsEmptyState());
    view->imageSheet()->doneButton()->click();
    EXPECT_FALSE(view->imageSheet());
}

}  // namespace
}  // namespace rendivo::test
