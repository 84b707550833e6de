/*
 * Tests AssetLibrary, which copies user images into an "Assets" folder, lists what the folder
 * holds and moves removed items to the Trash. Each test builds a library over a temporary folder
 * and feeds it PNGs written to a separate source folder. It then checks the folder contents,
 * items(), lastError(), the emitted signals, the log lines collected by test::LogLines and the
 * entries of ErrorLog::shared(). Removal tests also hold a PrivateTrash, which redirects HOME and
 * XDG_DATA_HOME for the test's lifetime so that trashed files land in a temporary folder.
 */
#include "storage/AssetLibrary.h"

#include "model/ErrorLog.h"

#include "ImageTestFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace rendivo;
using rendivo::test::TempDir;

namespace {

// Moves the Trash into a temporary folder for the life of a test, so that no
// test ever touches the user's own Trash. Qt's test mode puts the data
// location under HOME (ignoring XDG_DATA_HOME), so both are redirected.
class PrivateTrash {
public:
    // The old values are read in the initializer list, before the body overwrites them. m_root is
    // declared first, so it already exists when its path is used.
    PrivateTrash() : m_home(qgetenv("HOME")), m_dataHome(qgetenv("XDG_DATA_HOME")) {
        // qgetenv gives an empty value both for an unset variable and for one set to empty.
        // Presence is therefore kept apart, so that a variable unset before the test is unset
        // again rather than left empty.
        m_hadHome = qEnvironmentVariableIsSet("HOME");
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(m_root.path()));
        // Points at a "data" folder that need not exist yet; blockDataFolder relies on being able
        // to put a file in its place.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("data")));
    }
    // The destructor body runs before the members are destroyed, so the environment is restored
    // before m_root's folder goes away.
    ~PrivateTrash() {
        restore("HOME", m_hadHome, m_home);
        restore("XDG_DATA_HOME", m_hadDataHome, m_dataHome);
    }
    PrivateTrash(const PrivateTrash&) = delete;
    PrivateTrash& operator=(const PrivateTrash&) = delete;

    // Where Qt puts trashed files of the home file system.
    QString folder() const {
        // Computed from the current environment on each call, so the answer lies inside m_root
        // only while this object is alive.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    }
    QString trashedFile(const QString& name) const { return folder() + QStringLiteral("/files/") + name; }

    // Makes the data folder that holds the Trash impossible to create.
    void blockDataFolder() const {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Makes only the parent, so that the data location itself can be taken by the empty
        // regular file created below.
        QDir().mkpath(QFileInfo(data).absolutePath());
        QFile blocker(data);
        // Throwing ends the test as a failure instead of letting it run against a data folder that
        // still works.
        if (!blocker.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot block the data folder");
    }

    // Makes the Trash unusable even for root: its "files" folder is a file.
    void breakIt() const {
        // The Trash folder is made first so that the blocking file can be created inside it.
        QDir().mkpath(folder());
        QFile blocker(folder() + QStringLiteral("/files"));
        if (!blocker.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot block the trash");
    }

private:
    // Puts back the saved value only if the variable existed before; otherwise it removes the
    // variable.
    static void restore(const char* name, bool had, const QByteArray& value) {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    TempDir m_root;
    QByteArray m_home;
    QByteArray m_dataHome;
    bool m_hadHome = false;
    bool m_hadDataHome = false;
};

// Collects item ids in the library's own order. The tests compare these ids to file names, such as
// "newer.jpg".
QStringList fileNames(const AssetLibrary& library) {
    QStringList names;
    for (const AssetItem& item : library.items())
        names << item.id();
    return names;
}

class AssetLibraryTest : public ::testing::Test {
protected:
    // ErrorLog is shared across the whole process, so entries from earlier tests would otherwise
    // change the entry counts checked here.
    void SetUp() override { ErrorLog::shared().clear(); }

    // Not created here. The first test shows that importing creates the folder.
    QString assets() const { return library.filePath("Assets"); }

    // A small real PNG in the source folder (never inside "Assets").
    QString sourcePng(const QString& name, QColor colour = Qt::darkCyan) const {
        // Parent folders are made so that a name may include subfolders. Each call rewrites the
        // file with a flat 24×16 image.
        const QString path = sources.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::writeImage(path, test::flatImage(24, 16, colour), "png");
        return path;
    }

    TempDir library;
    // Kept apart from library, so "Assets" only ever holds what an import copied into it.
    TempDir sources;
    test::LogLines log;
};

// ---- importing ----

TEST_F(AssetLibraryTest, ImportingTheSameNameAddsACounterBeforeTheExtension) {
    // The first copy keeps its name, and later ones get " 2", " 3" before the extension. In the
    // name-sorted listing, "photo 2.png" comes before "photo.png" because a space sorts before a
    // dot.
    AssetLibrary assetLibrary(assets());
    const QString photo = sourcePng("photo.png");

    EXPECT_EQ(assetLibrary.importImages({photo}), 1);
    EXPECT_EQ(assetLibrary.importImages({photo}), 1);
    EXPECT_EQ(assetLibrary.importImages({photo}), 1);

    EXPECT_EQ(QDir(assets()).entryList(QDir::Files, QDir::Name),
              (QStringList{"photo 2.png", "photo 3.png", "photo.png"}));
    EXPECT_EQ(assetLibrary.items().size(), 3u);
    EXPECT_TRUE(QFile::exists(photo)) << "the user's file is copied, not moved";
    EXPECT_EQ(QFile(assets() + "/photo 2.png").size(), QFileInfo(photo).size());
    // Each call logs its own line, so three single imports give three lines that each say 1.
    EXPECT_EQ(log.count(QStringLiteral("Imported 1 assets into %1").arg(assets())), 3);
    EXPECT_EQ(assetLibrary.lastError(), std::nullopt);
}

TEST_F(AssetLibraryTest, CounterKeepsTheSourceExtensionAndInnerDots) {
    AssetLibrary assetLibrary(assets());
    const QString photo = sourcePng("scan.v1.PNG");
    // Importing the same path twice in one call also collides. The counter goes before the last
    // dot only, and the extension keeps its upper case, giving "scan.v1 2.PNG".
    assetLibrary.importImages({photo, photo});
    EXPECT_TRUE(QFile::exists(assets() + "/scan.v1.PNG"));
    EXPECT_TRUE(QFile::exists(assets() + "/scan.v1 2.PNG"));
}

TEST_F(AssetLibraryTest, CounterNamesKeepPercentSignsOfTheFileName) {
    // The counter name is built in one pass: "%1" or "%2" in a file name are
    // text, not places for the counter or the extension.
    AssetLibrary assetLibrary(assets());
    const QString first = sourcePng("50%1 off %2.png");
    EXPECT_EQ(assetLibrary.importImages({first, first}), 2);
    EXPECT_EQ(QDir(assets()).entryList(QDir::Files, QDir::Name),
              (QStringList{"50%1 off %2 2.png", "50%1 off %2.png"}));
}

TEST_F(AssetLibraryTest, SkipsFilesThatAreNotSupportedImagesAndImportsTheRest) {
    AssetLibrary assetLibrary(assets());
    const QString text = sources.write("notes.png", "plain text that only pretends to be an image\n");
    const QString fakePdf = sources.write("doc.pdf", "not a pdf at all");
    const QString empty = sources.write("empty.png", QByteArray());
    const QString svg = sources.write("logo.svg", test::svgDocument(10, 10, "SVG"));
    const QString good = sourcePng("good.png");

    // Of six inputs, the text, fake PDF, empty and missing files are skipped, which gives four log
    // lines. The SVG with a capitalised tag and the real PNG are copied, so the result is 2.
    EXPECT_EQ(assetLibrary.importImages({text, fakePdf, empty, svg, good, sources.filePath("missing.png")}), 2);
    EXPECT_EQ(QDir(assets()).entryList(QDir::Files, QDir::Name), (QStringList{"good.png", "logo.svg"}));
    EXPECT_EQ(log.count(QStringLiteral("Skipped an asset that is not a supported image")), 4);
    EXPECT_EQ(log.count(QStringLiteral("Imported 2 assets into")), 1);
}

TEST_F(AssetLibraryTest, ATextFileNamedPngAloneImportsNothing) {
    AssetLibrary assetLibrary(assets());
    // A rejected single import answers nullopt and still logs an "Imported 0" line.
    EXPECT_EQ(assetLibrary.importImage(sources.write("notes.png", "hello")), std::nullopt);
    EXPECT_TRUE(assetLibrary.items().empty());
    EXPECT_EQ(log.count(QStringLiteral("Imported 0 assets into")), 1);
}

TEST_F(AssetLibraryTest, ImportImageAnswersTheNewCopy) {
    AssetLibrary assetLibrary(assets());
    const QString photo = sourcePng("photo.png");
    const auto first = assetLibrary.importImage(photo);
    const auto second = assetLibrary.importImage(photo);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->toLocalFile(), assets() + "/photo.png");
    EXPECT_EQ(second->toLocalFile(), assets() + "/photo 2.png");
    EXPECT_EQ(assetLibrary.items().size(), 2u);
}

TEST_F(AssetLibraryTest, AFolderThatCannotBeMadeCopiesNothing) {
    // "Assets" cannot be made under a regular file.
    const QString blocker = library.write("Library", "a file where a folder should be");
    // The blocking regular file makes the "Assets" path under it impossible to create.
    AssetLibrary assetLibrary(blocker + "/Assets");
    QSignalSpy errors(&assetLibrary, &AssetLibrary::lastErrorChanged);

    EXPECT_EQ(assetLibrary.importImages({sourcePng("photo.png")}), 0);
    ASSERT_TRUE(assetLibrary.lastError());
    EXPECT_EQ(assetLibrary.lastError()->domain, "FileError");
    // One failure sets one FileError and emits exactly one lastErrorChanged. No "Imported" or
    // "Skipped" line shows that no file was examined one by one.
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(log.count(QStringLiteral("Imported")), 0);
    EXPECT_EQ(log.count(QStringLiteral("Skipped")), 0);
}

TEST_F(AssetLibraryTest, AFailedCopyIsReportedAndTheNextFileIsTried) {
    // No file can be created in a process folder of /proc, even by root.
    AssetLibrary assetLibrary(QStringLiteral("/proc/self"));
    const QString photo = sourcePng("photo.png");

    EXPECT_EQ(assetLibrary.importImages({photo, sourcePng("other.png")}), 0);
    ASSERT_TRUE(assetLibrary.lastError());
    EXPECT_TRUE(assetLibrary.lastError()->description.contains("other.png"))
        << assetLibrary.lastError()->description.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Asset import failed for photo.png: ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Asset import failed for other.png: ")), 1);
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].context, "import asset");
    EXPECT_EQ(entries[0].code, "FileError#0");
}

// ---- listing ----

TEST_F(AssetLibraryTest, ListsVisibleSupportedFilesNewestFirst) {
    // The folder exists before the files are written, and reload picks them up afterwards.
    QDir().mkpath(assets());
    AssetLibrary assetLibrary(assets());
    test::writeImage(assets() + "/older.png", test::flatImage(4, 4), "png");
    // Gives the second file a later creation time, so that the newest-first order can be seen.
    QThread::msleep(20);
    // The content is not examined when listing.
    library.write("Assets/newer.jpg", "not really a jpeg");
    library.write("Assets/.hidden.png", "x");
    library.write("Assets/notes.txt", "x");
    // A hidden file, a .txt file and a folder named like an image are all written here; none of
    // them may be listed.
    QDir().mkpath(assets() + "/folder.png");

    QSignalSpy changes(&assetLibrary, &AssetLibrary::itemsChanged);
    assetLibrary.reload();
    // The second reload finds the same list and must not emit itemsChanged again.
    assetLibrary.reload();
    EXPECT_EQ(changes.count(), 1) << "an equal list does not notify";

    ASSERT_EQ(assetLibrary.items().size(), 2u);
    const AssetItem& newest = assetLibrary.items()[0];
    // Some file systems do not report a creation time, so the order is checked only where one
    // exists.
    if (QFileInfo(assets() + "/older.png").birthTime().isValid()) {
        EXPECT_EQ(fileNames(assetLibrary), (QStringList{"newer.jpg", "older.png"}));
        EXPECT_GT(newest.addedAt, assetLibrary.items()[1].addedAt);
    }
    // Picks the JPEG whatever the order; its name is the file name without the extension.
    const AssetItem& jpeg = newest.id() == "newer.jpg" ? newest : assetLibrary.items()[1];
    EXPECT_EQ(jpeg.name, "newer");
    EXPECT_EQ(jpeg.url, QUrl::fromLocalFile(assets() + "/newer.jpg"));
}

TEST_F(AssetLibraryTest, AMissingFolderListsAsEmptyWithoutAnError) {
    AssetLibrary assetLibrary(library.filePath("nowhere/Assets"));
    // Reloading a folder that does not exist gives an empty list and sets no error.
    assetLibrary.reload();
    EXPECT_TRUE(assetLibrary.items().empty());
    EXPECT_EQ(assetLibrary.lastError(), std::nullopt);
}

TEST_F(AssetLibraryTest, SetDirectoryNotifiesOnlyOnAChange) {
    AssetLibrary assetLibrary(assets());
    QSignalSpy changes(&assetLibrary, &AssetLibrary::directoryChanged);
    // Setting the same path again emits nothing.
    assetLibrary.setDirectory(assets());
    EXPECT_EQ(changes.count(), 0);
    assetLibrary.setDirectory(library.filePath("Other/Assets"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(assetLibrary.directory(), library.filePath("Other/Assets"));
}

// ---- removing ----

class AssetRemoval : public AssetLibraryTest {
protected:
    // Constructed after the base fixture's members and destroyed before them, so the redirect
    // covers the whole test body.
    PrivateTrash trash;
};

TEST_F(AssetRemoval, MovesTheFileToTheTrash) {
    AssetLibrary assetLibrary(assets());
    const auto url = assetLibrary.importImage(sourcePng("photo.png"));
    ASSERT_TRUE(url);

    // remove answers true, the file shows up under the redirected Trash with its own name, and the
    // items are refreshed to empty.
    EXPECT_TRUE(assetLibrary.remove(url->toLocalFile()));
    EXPECT_FALSE(QFile::exists(url->toLocalFile()));
    EXPECT_TRUE(QFile::exists(trash.trashedFile("photo.png")));
    EXPECT_TRUE(assetLibrary.items().empty());
    EXPECT_EQ(assetLibrary.lastError(), std::nullopt);
}

TEST_F(AssetRemoval, AFileTheTrashRefusesIsKeptAndReported) {
    AssetLibrary assetLibrary(assets());
    const auto url = assetLibrary.importImage(sourcePng("photo.png"));
    ASSERT_TRUE(url);
    // Broken only after the import, so that the copy still works and only the removal can fail.
    trash.breakIt();
    QSignalSpy errors(&assetLibrary, &AssetLibrary::lastErrorChanged);

    EXPECT_FALSE(assetLibrary.remove(url->toLocalFile()));
    EXPECT_TRUE(QFile::exists(url->toLocalFile())) << "never deleted for good";
    // A refused removal keeps the file both on disk and in the list, records one ErrorLog entry
    // with the context "remove asset", and puts "Trash" in the error text.
    EXPECT_EQ(fileNames(assetLibrary), QStringList{"photo.png"});
    ASSERT_TRUE(assetLibrary.lastError());
    EXPECT_TRUE(assetLibrary.lastError()->description.contains("Trash"));
    EXPECT_EQ(errors.count(), 1);
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].context, "remove asset");
}

TEST_F(AssetRemoval, NeverTrashesIntoTheWorkingFolder) {
    // Without a data folder Qt's Trash falls back to "./files"; that is no Trash.
    AssetLibrary assetLibrary(assets());
    const auto url = assetLibrary.importImage(sourcePng("photo.png"));
    ASSERT_TRUE(url);
    // With no data folder and the working folder set to an empty temporary one, a removal that
    // fell back to a relative Trash would leave something inside workingFolder.
    trash.blockDataFolder();
    TempDir workingFolder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));

    const bool removed = assetLibrary.remove(url->toLocalFile());
    // Restored right after the call, so the process never keeps a working folder that is deleted
    // when workingFolder goes out of scope.
    QDir::setCurrent(previous);

    EXPECT_FALSE(removed);
    EXPECT_TRUE(QFile::exists(url->toLocalFile()));
    EXPECT_EQ(QDir(workingFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_TRUE(assetLibrary.lastError());
}

TEST_F(AssetRemoval, AFileAlreadyGoneIsNoError) {
    AssetLibrary assetLibrary(assets());
    const auto url = assetLibrary.importImage(sourcePng("photo.png"));
    ASSERT_TRUE(url);
    // The file is deleted behind the library's back. Removing it then still succeeds, with no
    // error and no ErrorLog entry.
    ASSERT_TRUE(QFile::remove(url->toLocalFile()));

    EXPECT_TRUE(assetLibrary.remove(url->toLocalFile()));
    EXPECT_TRUE(assetLibrary.items().empty());
    EXPECT_EQ(assetLibrary.lastError(), std::nullopt);
    EXPECT_TRUE(ErrorLog::shared().entries().empty());
}

TEST_F(AssetRemoval, AFileOutsideTheLibraryIsNeverTouched) {
    AssetLibrary assetLibrary(assets());
    QDir().mkpath(assets());
    const QString outside = sourcePng("mine.png");
    // Starts inside "Assets" and climbs out with "..". For example, with the library at /tmp/A and
    // the file at /tmp/B/mine.png, this gives /tmp/A/Assets/../../B/mine.png, which resolves to
    // the outside file.
    const QString traversal = assets() + "/../" + QDir(library.path()).relativeFilePath(outside);

    EXPECT_FALSE(assetLibrary.remove(outside));
    EXPECT_FALSE(assetLibrary.remove(traversal));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(trash.trashedFile("mine.png")));
    ASSERT_TRUE(assetLibrary.lastError());
}

TEST_F(AssetRemoval, APathThatNamesAFolderIsNeverTrashed) {
    // Paths whose last part is "." or ".." name the folder itself or the
    // library above it; a folder inside "Assets" is no item either.
    AssetLibrary assetLibrary(assets());
    const auto url = assetLibrary.importImage(sourcePng("photo.png"));
    ASSERT_TRUE(url);
    // The folder holds a file, so that a folder trashed by mistake would take inner.png with it
    // and fail the existence check.
    QDir().mkpath(assets() + "/sub.png");
    library.write("Assets/sub.png/inner.png", "x");

    // These four paths stand for "Assets" itself, "Assets" again reached through sub.png, the
    // library root above it, and the sub.png folder.
    for (const QString& path : {assets() + "/.", assets() + "/sub.png/..", assets() + "/sub.png/../..",
                                assets() + "/sub.png"}) {
        EXPECT_FALSE(assetLibrary.remove(path)) << path.toStdString();
        EXPECT_TRUE(QFile::exists(url->toLocalFile())) << path.toStdString();
        EXPECT_TRUE(QFile::exists(assets() + "/sub.png/inner.png")) << path.toStdString();
    }
    // The Trash's "files" folder is never even created. If anything did arrive, the message lists
    // it.
    EXPECT_FALSE(QFileInfo::exists(trash.folder() + "/files"))
        << "nothing reached the Trash: " << QDir(trash.folder() + "/files").entryList().join(", ").toStdString();
    EXPECT_EQ(fileNames(assetLibrary), QStringList{"photo.png"});
    ASSERT_TRUE(assetLibrary.lastError());
}

}  // namespace
