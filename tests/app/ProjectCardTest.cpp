/*
 * Tests ProjectCard, the home-screen tile for one recorded project, and ThumbnailLoader, which
 * reads pictures off the calling thread. CardFixture makes a project folder in a temporary
 * directory and builds store entries with a chosen status, duration and media names. It gives each
 * card callbacks that only count into Calls, so a test checks which action a click, key, menu item
 * or accessibility press reached. Parameterised suites cover duration text, status badges and
 * openability, and thumbnail cases. Plain tests cover the folder menus, hover, drag data, creation
 * text and the loader's reload after a file changes.
 */
#include "HomeTestSupport.h"

#include "app/ProjectCard.h"
#include "app/ThumbnailLoader.h"
#include "model/Json.h"
#include "support/TempDir.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo::test {
namespace {

// One counter per card callback; moves keeps each folder ID passed, where nullopt means removal
// from the current folder.
struct Calls {
    int opened = 0;
    int renamed = 0;
    int revealed = 0;
    int deleted = 0;
    std::vector<std::optional<QUuid>> moves;
};

class CardFixture {
public:
    // The loader bounds a picture's largest side to this many pixels, as the ThumbnailLoader test
    // shows with 100. The folder is made now so thumbnail files can be written into it.
    CardFixture() : loader(600) { QDir().mkpath(folder()); }

    QString folder() const { return dir.filePath(QStringLiteral("Projects/Demo")); }

    // The defaults give a ready, 12-second project with a screen file and no thumbnail, which the
    // status table shows is openable.
    ProjectStore::Entry entry(Status status = Status::ready, double duration = 12,
                              std::optional<QString> screen = QStringLiteral("screen.mov"),
                              std::optional<QString> thumbnail = std::nullopt) const {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Demo");
        // A fixed UTC time with a nonzero minute and zero seconds lets the creation-text test
        // check that the year is dropped and only one colon remains.
        project.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::UTC);
        project.modifiedAt = project.createdAt;
        project.status = status;
        project.duration = duration;
        project.media.screen = screen;
        project.media.thumbnail = thumbnail;
        // Entries and thumbnail writes share the Projects/Demo folder, so a card finds files
        // written through dir.
        return {project, ProjectPackage(folder())};
    }

    // Each action only bumps a counter and captures this, so a card must not outlive its fixture.
    std::unique_ptr<ProjectCard> card(const ProjectStore::Entry& e, std::vector<ProjectCollection> folders = {},
                                      std::optional<QUuid> current = std::nullopt) {
        ProjectCard::Actions actions{
            .onOpen = [this] { ++calls.opened; },
            .onRename = [this] { ++calls.renamed; },
            .onReveal = [this] { ++calls.revealed; },
            .onMove = [this](const std::optional<QUuid>& id) { calls.moves.push_back(id); },
            .onDelete = [this] { ++calls.deleted; },
        };
        auto made = std::make_unique<ProjectCard>(e, std::move(folders), current, std::move(actions), loader);
        // The height comes from heightForWidth so the card has its real layout size and clicks at
        // (30, 30) land inside it.
        made->resize(260, made->heightForWidth(260));
        return made;
    }

    TempDir dir;
    ThumbnailLoader loader;
    Calls calls;
};

// Separators become "-" so tests can check where they fall between items.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

struct DurationCase {
    std::string_view name;
    double seconds;
    const char* text;
};

// 3725 s is 1 h 2 min 5 s, giving "1:02:05"; 59.9 s is cut to 59 rather than rounded to 1:00; zero
// shows "0:00".
const DurationCase kDurationCases[] = {
    {"OverAnHour", 3725, "1:02:05"},
    {"RoundsDown", 59.9, "0:59"},
    {"Zero", 0, "0:00"},
};

class CardDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(CardDurationTest, BadgeShowsTheDuration) {
    CardFixture f;
    EXPECT_EQ(f.card(f.entry(Status::ready, GetParam().seconds))->durationText(), QString::fromUtf8(GetParam().text));
}

// The name generator gives each case its readable name instead of an index.
INSTANTIATE_TEST_SUITE_P(ProjectCard, CardDurationTest, ::testing::ValuesIn(kDurationCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
    std::string_view name;
    Status status;
    double duration;
    bool hasScreen;
    std::optional<QString> badge;
    bool openable;
};

// Openable needs a ready or recovered status, a screen file and a positive duration. A record
// still marked recording, and not flagged as being recorded, shows "Failed".
const StatusCase kStatusCases[] = {
    {"Ready", Status::ready, 12, true, std::nullopt, true},
    {"Recovered", Status::recovered, 12, true, QStringLiteral("Recovered"), true},
    {"Failed", Status::failed, 12, true, QStringLiteral("Failed"), false},
    {"StillRecording", Status::recording, 12, true, QStringLiteral("Failed"), false},
    {"NoScreenFile", Status::ready, 12, false, std::nullopt, false},
    {"ZeroDuration", Status::ready, 0, true, std::nullopt, false},
};

class CardStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CardStatusTest, OnlyAnOpenableProjectOpensWhileItsContextMenuStaysUsable) {
    const StatusCase& c = GetParam();
    CardFixture f;
    // One folder is passed so the Move to Folder submenu has an item to trigger later.
    const auto card = f.card(f.entry(c.status, c.duration, c.hasScreen ? std::optional(QStringLiteral("screen.mov"))
                                                                        : std::nullopt),
                             {ProjectCollection{QUuid::createUuid(), QStringLiteral("Work"), QDateTime(), 0}});
    card->show();
    EXPECT_EQ(card->statusBadgeText(), c.badge);
    EXPECT_EQ(card->isOpenable(), c.openable);
    // The more button is enabled only for an openable project, while the context menu below stays
    // usable in every case.
    EXPECT_EQ(card->moreButton()->isEnabled(), c.openable);

    QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(f.calls.opened, c.openable ? 1 : 0);

    // To assistive tools the card is a button named after the project that
    // tells its length, and presses only when the project opens.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Demo"));
    EXPECT_TRUE(accessible->text(QAccessible::Description).startsWith(QStringLiteral("Duration ") + card->durationText()))
        << accessible->text(QAccessible::Description).toStdString();
    if (c.badge) {
        EXPECT_TRUE(accessible->text(QAccessible::Description).contains(*c.badge));
    }
    EXPECT_EQ(accessible->state().disabled, !c.openable);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), c.openable);
    if (c.openable) {
        // The accessibility press counts as a second open; the counter is reset to 1 so the later
        // check still expects one click plus one menu Open.
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(f.calls.opened, 2);
        f.calls.opened = 1;
    }

    std::unique_ptr<QMenu> menu(card->makeContextMenu(nullptr));
    EXPECT_EQ(actionTexts(menu.get()),
              (QStringList{"Open", "Rename…", "Show in Folder", "Move to Folder", "-", "Delete…"}));
    EXPECT_EQ(actionNamed(menu.get(), "Open")->isEnabled(), c.openable);
    for (const char* text : {"Rename…", "Show in Folder", "Move to Folder", "Delete…"})
        EXPECT_TRUE(actionNamed(menu.get(), QString::fromUtf8(text))->isEnabled()) << text;
    // For a project that cannot open, triggering the disabled Open item reaches no callback, so
    // opened stays 0; the other four items fire once each.
    actionNamed(menu.get(), "Open")->trigger();
    actionNamed(menu.get(), "Rename…")->trigger();
    actionNamed(menu.get(), "Show in Folder")->trigger();
    actionNamed(menu.get(), "Delete…")->trigger();
    actionNamed(menu.get(), "Move to Folder")->menu()->actions().front()->trigger();
    EXPECT_EQ(f.calls.opened, c.openable ? 2 : 0);
    EXPECT_EQ(f.calls.renamed, 1);
    EXPECT_EQ(f.calls.revealed, 1);
    EXPECT_EQ(f.calls.deleted, 1);
    EXPECT_EQ(f.calls.moves.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ProjectCard, CardStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A take being recorded, by this program or by another one on the same
// library, says so; one left "recording" by a program that is gone failed.
// Neither opens, and a take being recorded is neither renamed nor deleted.
TEST(ProjectCard, ATakeBeingRecordedSaysRecording) {
    struct Case {
        const char* name;
        bool beingRecorded;
        const char* badge;
    };
    for (const Case& c : {Case{"being recorded", true, "Recording"}, Case{"left by a gone program", false, "Failed"}}) {
        SCOPED_TRACE(c.name);
        CardFixture f;
        // A tiny positive duration, so only the status keeps the take from opening, not a zero
        // length.
        const auto card = f.card(f.entry(Status::recording, 0.016));
        card->setBeingRecorded(c.beingRecorded);
        card->show();
        EXPECT_EQ(card->statusBadgeText(), QString::fromUtf8(c.badge));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card.get());
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->text(QAccessible::Description).contains(QString::fromUtf8(c.badge)));
        QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_EQ(f.calls.opened, 0);
        std::unique_ptr<QMenu> menu(card->makeContextMenu(nullptr));
        EXPECT_FALSE(actionNamed(menu.get(), "Open")->isEnabled());
        EXPECT_EQ(actionNamed(menu.get(), "Rename…")->isEnabled(), !c.beingRecorded);
        EXPECT_EQ(actionNamed(menu.get(), "Delete…")->isEnabled(), !c.beingRecorded);
    }
    // The being-recorded flag matters only for a record whose status is still recording; a ready
    // project shows no badge.
    CardFixture f;
    const auto ready = f.card(f.entry(Status::ready));
    ready->setBeingRecorded(true);
    EXPECT_EQ(ready->statusBadgeText(), std::nullopt) << "only a record still recording says so";
}

TEST(ProjectCard, MoveToFolderMarksTheCurrentFolderAndOffersRemoval) {
    CardFixture f;
    const ProjectCollection a{QUuid::createUuid(), QStringLiteral("A"), QDateTime(), 0};
    const ProjectCollection b{QUuid::createUuid(), QStringLiteral("B"), QDateTime(), 1};

    // No folders: no submenu at all.
    auto alone = f.card(f.entry());
    // The more menu never has Open, and with no folders it has no Move to Folder submenu either.
    std::unique_ptr<QMenu> plain(alone->makeMoreMenu(nullptr));
    EXPECT_EQ(actionTexts(plain.get()), (QStringList{"Rename…", "Show in Folder", "-", "Delete…"}));

    // The all view: the folders, none marked, no removal.
    auto unfiled = f.card(f.entry(), {a, b});
    std::unique_ptr<QMenu> all(unfiled->makeMoreMenu(nullptr));
    QMenu* allMove = actionNamed(all.get(), "Move to Folder")->menu();
    EXPECT_EQ(actionTexts(allMove), (QStringList{"A", "B"}));
    EXPECT_FALSE(allMove->actions()[0]->isChecked());
    EXPECT_FALSE(allMove->actions()[1]->isChecked());

    // Shown in folder B: B is marked, then "Remove from Folder".
    auto filed = f.card(f.entry(), {a, b}, b.id);
    std::unique_ptr<QMenu> inFolder(filed->makeContextMenu(nullptr));
    QMenu* move = actionNamed(inFolder.get(), "Move to Folder")->menu();
    EXPECT_EQ(actionTexts(move), (QStringList{"A", "B", "-", "Remove from Folder"}));
    EXPECT_FALSE(move->actions()[0]->isChecked());
    EXPECT_TRUE(move->actions()[1]->isChecked());
    move->actions()[1]->trigger();  // the folder already shown is chosen all the same
    // Index 3 is "Remove from Folder", past the separator at index 2, and it reports nullopt.
    move->actions()[3]->trigger();
    ASSERT_EQ(f.calls.moves.size(), 2u);
    EXPECT_EQ(f.calls.moves[0], b.id);
    EXPECT_EQ(f.calls.moves[1], std::nullopt);
}

// A heavy user's folders with long names, from a card in the smallest
// window: the submenu stays on the screen in one column, every name whole,
// and scrolls, so that the keys reach the last folder and move the project.
TEST(ProjectCard, AMoveToFolderMenuOfHundredsOfLongNamesScrollsOnTheScreen) {
    // Three hundred folders alternate an English stem and a long CJK stem, each numbered, so names
    // are long in both scripts.
    constexpr int kFolders = 300;
    CardFixture f;
    std::vector<ProjectCollection> folders;
    for (int i = 0; i < kFolders; ++i) {
        const QString stem = i % 2 ? QStringLiteral("季度财务团队入职培训演示录像，包括报销流程与审批系统的完整操作说明，第")
                                   : QStringLiteral("Quarterly onboarding walkthrough for the finance team, part");
        folders.push_back({QUuid::createUuid(), QStringLiteral("%1 %2").arg(stem).arg(i + 1), QDateTime(), i});
    }
    QWidget window;
    // A small top-level window, so the card's menus must fit a limited area near it.
    window.resize(960, 640);
    auto card = f.card(f.entry(), folders);
    card->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The card's menu opened where it was clicked, and the submenu opened
    // from it with the keys.
    std::unique_ptr<QMenu> menu(card->makeContextMenu(&window));
    menu->popup(card->mapToGlobal(card->rect().center()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    QAction* moveItem = actionNamed(menu.get(), "Move to Folder");
    // Down is pressed until Move to Folder is active, bounded by the item count so a missing item
    // cannot loop forever.
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != moveItem; ++i)
        QTest::keyClick(menu.get(), Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), moveItem);
    // Right opens the submenu from the keyboard, as a user would.
    QTest::keyClick(menu.get(), Qt::Key_Right);
    QMenu* move = moveItem->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return move->isVisible(); }));

    const QList<QAction*> items = move->actions();
    ASSERT_EQ(items.size(), kFolders);
    // The whole submenu must lie within the screen's available area.
    EXPECT_TRUE(move->screen()->availableGeometry().contains(move->geometry()))
        << move->geometry().width() << "x" << move->geometry().height();
    const QFontMetrics metrics(move->font());
    for (QAction* item : items) {
        const QRect shown = move->actionGeometry(item);
        // The same left edge for every item means one column, and a width above the text's advance
        // means no name is elided.
        EXPECT_EQ(shown.left(), move->actionGeometry(items[0]).left()) << item->text().toStdString();
        EXPECT_GT(shown.width(), metrics.horizontalAdvance(item->text())) << item->text().toStdString();
    }
    // Before scrolling, the last folder lies outside the visible menu, which shows the menu
    // scrolls rather than growing off screen.
    EXPECT_FALSE(move->rect().contains(move->actionGeometry(items.last())));
    // Bounded at twice the folder count so a menu that never reaches the end fails instead of
    // hanging.
    for (int i = 0; i < 2 * kFolders && move->activeAction() != items.last(); ++i)
        QTest::keyClick(move, Qt::Key_Down);
    ASSERT_EQ(move->activeAction(), items.last());
    EXPECT_TRUE(move->rect().contains(move->actionGeometry(items.last())));
    // Return on the last folder moves the project there, reporting that folder's ID.
    QTest::keyClick(move, Qt::Key_Return);
    ASSERT_EQ(f.calls.moves.size(), 1u);
    EXPECT_EQ(f.calls.moves[0], folders.back().id);
}

TEST(ProjectCard, MoreMenuShowsOnlyWhileHovered) {
    CardFixture f;
    auto card = f.card(f.entry());
    card->show();
    EXPECT_FALSE(card->moreButton()->isVisible());
    // The enter event is sent directly, so no real pointer or window focus is needed.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(card.get(), &enter);
    EXPECT_TRUE(card->isHovering());
    EXPECT_TRUE(card->moreButton()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card.get(), &leave);
    EXPECT_FALSE(card->moreButton()->isVisible());
}

TEST(ProjectCard, DragCarriesTheUpperCaseProjectID) {
    CardFixture f;
    const ProjectStore::Entry e = f.entry();
    std::unique_ptr<QMimeData> data(f.card(e)->makeDragData());
    // The drag text is the UUID without braces in upper case, the same text json::uuidToText
    // gives.
    EXPECT_EQ(data->text(), e.project.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(data->text(), json::uuidToText(e.project.id));
}

TEST(ProjectCard, CreationTimeHasNoYearAndNoSeconds) {
    CardFixture f;
    const ProjectStore::Entry e = f.entry();
    const QString text = f.card(e)->createdText();
    EXPECT_FALSE(text.contains(QStringLiteral("2026")));
    EXPECT_EQ(text.count(QLatin1Char(':')), 1) << text.toStdString();
}

// A 64×40 JPEG built in memory, smaller than both loader bounds used here, so its size survives
// loading.
QByteArray smallJpeg() {
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

struct ThumbnailCase {
    std::string_view name;
    std::optional<QString> thumbnail;  // the name in "project.json"
    // What is put on disk before the card is built; outside writes the picture one level above the
    // project folder.
    enum class File { none, jpeg, garbage, huge, outside } file;
    bool shows;
};

const ThumbnailCase kThumbnailCases[] = {
    {"Picture", QStringLiteral("thumbnail.jpg"), ThumbnailCase::File::jpeg, true},
    {"NoName", std::nullopt, ThumbnailCase::File::jpeg, false},
    {"Missing", QStringLiteral("thumbnail.jpg"), ThumbnailCase::File::none, false},
    {"NotAnImage", QStringLiteral("thumbnail.jpg"), ThumbnailCase::File::garbage, false},
    // A valid picture followed by 200 MB: over the size limit, never read.
    {"Oversized", QStringLiteral("thumbnail.jpg"), ThumbnailCase::File::huge, false},
    {"OutsideTheFolder", QStringLiteral("../x.jpg"), ThumbnailCase::File::outside, false},
};

class CardThumbnailTest : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(CardThumbnailTest, ShowsThePictureOrThePlaceholder) {
    const ThumbnailCase& c = GetParam();
    CardFixture f;
    const QString inside = QDir(f.folder()).filePath(QStringLiteral("thumbnail.jpg"));
    switch (c.file) {
    case ThumbnailCase::File::none: break;
    case ThumbnailCase::File::jpeg: f.dir.write(QStringLiteral("Projects/Demo/thumbnail.jpg"), smallJpeg()); break;
    case ThumbnailCase::File::garbage: f.dir.write(QStringLiteral("Projects/Demo/thumbnail.jpg"), "not a picture"); break;
    case ThumbnailCase::File::huge: {
        f.dir.write(QStringLiteral("Projects/Demo/thumbnail.jpg"), smallJpeg());
        QFile file(inside);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The start of the file is still a valid JPEG, so only the size limit rejects it.
        ASSERT_TRUE(file.resize(200LL * 1024 * 1024));  // sparse: no disk used
        break;
    }
    case ThumbnailCase::File::outside: f.dir.write(QStringLiteral("Projects/x.jpg"), smallJpeg()); break;
    }
    auto card = f.card(f.entry(Status::ready, 12, QStringLiteral("screen.mov"), c.thumbnail));
    card->show();
    // The first grab paints once to request the load; after waitForLoads the card knows whether a
    // picture arrived.
    card->grab();  // painting asks for the picture and never waits for it
    f.loader.waitForLoads();
    EXPECT_EQ(card->showsThumbnail(), c.shows);
    // The card still paints whether the picture or the placeholder is shown.
    EXPECT_FALSE(card->grab().isNull());
    if (c.thumbnail == QStringLiteral("../x.jpg")) {
        // A name that leaves the project folder resolves to a fixed placeholder file name, so the
        // picture one level up is never shown.
        EXPECT_EQ(QFileInfo(card->thumbnailPath()).fileName(), QStringLiteral(".unsafe-media-name"));
    }
}

INSTANTIATE_TEST_SUITE_P(ProjectCard, CardThumbnailTest, ::testing::ValuesIn(kThumbnailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThumbnailLoader, ReadsAFileAgainWhenItChanges) {
    TempDir dir;
    ThumbnailLoader loader(100);
    const QString path = dir.write(QStringLiteral("a.jpg"), smallJpeg());
    EXPECT_TRUE(loader.image(path).isNull());  // not yet: the load runs off this thread
    loader.waitForLoads();
    const QImage first = loader.image(path);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(64, 40));
    EXPECT_FALSE(loader.isLoading(path));

    QImage wider(200, 50, QImage::Format_RGB32);
    wider.fill(Qt::red);
    ASSERT_TRUE(wider.save(path, "JPEG"));
    QFile touched(path);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The modification time moves a minute ahead so the change is seen even if the rewrite falls
    // within the same timestamp.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    // A changed file returns null again while the new read is queued.
    EXPECT_TRUE(loader.image(path).isNull());
    loader.waitForLoads();
    // The 200×50 picture is scaled so its largest side is 100 and its aspect ratio is kept, giving
    // 100×25.
    EXPECT_EQ(loader.image(path).size(), QSize(100, 25));  // bounded to the largest side
}

}  // namespace
}  // namespace rendivo::test
