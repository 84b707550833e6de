/*
 * Tests revealInFolder, which asks the desktop services to show a path in its folder. It opens an
 * alert only when the desktop reports failure, and the alert names the folder: the parent folder
 * for a file, or the path itself for a folder, even one not made yet. The fake desktop records
 * each call and returns a set answer. Every case checks for exactly one call, and the alert cases
 * also check the alert's text and that it goes away once OK is clicked.
 */
#include "app/FolderReveal.h"

#include "platform/FakeDesktopServices.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

struct RevealCase {
    const char* name;
    bool shown;          // what the desktop answers
    const char* path;    // under the temporary folder
    RevealedItem item;
    const char* folder;  // the folder the alert names, under it; none when no alert
};

// "Library" is never created on disk, so the last case names a folder that does not exist.
constexpr RevealCase kRevealCases[] = {
    {"ShownByTheDesktop", true, "Exports/Lesson.mp4", RevealedItem::file, nullptr},
    {"AFileNamesItsFolder", false, "Exports/Lesson.mp4", RevealedItem::file, "Exports"},
    {"AFolderNamesItself", false, "Projects", RevealedItem::folder, "Projects"},
    // A folder not made yet (a new library) is named all the same.
    {"AMissingFolderNamesItself", false, "Library", RevealedItem::folder, "Library"},
};

class FolderRevealCases : public ::testing::TestWithParam<RevealCase> {};

TEST_P(FolderRevealCases, AnAlertNamesTheFolderOnlyWhenNothingShowedIt) {
    const RevealCase& c = GetParam();
    TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Exports"));
    QDir(dir.path()).mkpath(QStringLiteral("Projects"));
    // Creates an empty Lesson.mp4 so the file cases point at a real file.
    QFile(dir.filePath(QStringLiteral("Exports/Lesson.mp4"))).open(QIODevice::WriteOnly);
    FakeDesktopServices desktop;
    desktop.setShowInFolderAnswer(c.shown);
    QWidget parent;
    parent.show();

    const QString path = dir.filePath(QString::fromLatin1(c.path));
    // A QPointer turns null when the alert is deleted, so the test can wait for the alert to
    // disappear after OK.
    const QPointer<QMessageBox> alert = revealInFolder(desktop, path, c.item, &parent);

    // Whatever the desktop answers, exactly one showInFolder call is made, with the full path.
    EXPECT_EQ(desktop.calls(), QStringList{QStringLiteral("showInFolder ") + path});
    if (!c.folder) {
        EXPECT_FALSE(alert);
        return;
    }
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("The folder could not be shown."));
    // The alert names the folder with the platform's native separators, in quotes.
    const QString folder = QDir::toNativeSeparators(dir.filePath(QString::fromLatin1(c.folder)));
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("“%1”").arg(folder)))
        << alert->informativeText().toStdString();
    alert->button(QMessageBox::Ok)->click();
    // The alert has to be deleted within ten seconds of OK being clicked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert.isNull(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderRevealCases, ::testing::ValuesIn(kRevealCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
