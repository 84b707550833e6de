/*
 * Tests drive an ImageLibrarySheet over an AssetLibrary rooted in a temporary directory, with a
 * fake desktop service that records calls and a picker lambda that returns whatever the test
 * stored in chosen. Each test either sets chosen and calls addImages, or imports files into the
 * library directly. It then checks the empty state, the thumbnail grid and its context menu,
 * thumbnail loading, keyboard scrolling and close requests.
 */
#include "app/AssetThumbnail.h"
#include "app/ImageLibrarySheet.h"
#include "app/ThumbnailLoader.h"
#include "platform/FakeDesktopServices.h"
#include "storage/AssetLibrary.h"
#include "support/ScrolledContent.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

class ImageSheetTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before library takes a path from it.
    // The picker lambda reads chosen at call time, which lets a test set it after construction. An
    // empty list stands for a cancelled picker.
    ImageSheetTest()
        : library(dir.filePath(QStringLiteral("Library/Assets"))),
          sheet(library, desktop, [this](QWidget*) { return chosen; }) {
        library.reload();
        sheet.show();
    }

    // The 40x30 size is what the loading test later expects the handed-on image to have.
    QString picture(const QString& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    }

    QList<AssetThumbnail*> thumbnails() const { return sheet.grid()->findChildren<AssetThumbnail*>(); }

    // Emitting the signal directly skips mouse handling. The menu is taken as the last QMenu child
    // found under the sheet, or nullptr if there is none.
    QMenu* openMenuOf(AssetThumbnail* thumbnail) {
        emit thumbnail->customContextMenuRequested(QPoint(5, 5));
        const QList<QMenu*> menus = sheet.findChildren<QMenu*>();
        return menus.isEmpty() ? nullptr : menus.last();
    }

    TempDir dir;
    AssetLibrary library;
    FakeDesktopServices desktop;
    QStringList chosen;
    ImageLibrarySheet sheet;
};

TEST_F(ImageSheetTest, EmptyLibraryShowsTheLinuxTypes) {
    EXPECT_TRUE(sheet.showsEmptyState());
    const QLabel* text = sheet.findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("No images yet. PNG, JPEG, GIF, PDF and SVG are supported."));
    // The import filter must not offer heic.
    EXPECT_FALSE(imageImportNameFilter().contains(QStringLiteral("heic")));
    // Cancelling the picker changes nothing.
    sheet.addImages();
    EXPECT_TRUE(sheet.showsEmptyState());
}

TEST_F(ImageSheetTest, ImportShowsTheGridAndRemovingTheLastBringsTheEmptyStateBack) {
    // One image and one text file are picked, but only one thumbnail is expected, so the text file
    // must not be imported.
    chosen = {picture(QStringLiteral("board.png")), dir.write(QStringLiteral("notes.txt"), "text")};
    sheet.addImages();
    EXPECT_FALSE(sheet.showsEmptyState());
    ASSERT_EQ(thumbnails().size(), 1);
    AssetThumbnail* thumbnail = thumbnails().front();
    const QString path = thumbnail->item().path();

    // Clicking does nothing here: no selection action.
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_EQ(library.items().size(), 1u);
    EXPECT_TRUE(desktop.calls().isEmpty());

    QMenu* menu = openMenuOf(thumbnail);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Show in Folder"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Remove from Library"));
    menu->actions()[0]->trigger();
    // The fake records each call as a string of the form "showInFolder <path>".
    EXPECT_EQ(desktop.calls(), QStringList{QStringLiteral("showInFolder ") + path});
    menu->actions()[1]->trigger();
    EXPECT_TRUE(library.items().empty());
    EXPECT_TRUE(sheet.showsEmptyState());
}

TEST_F(ImageSheetTest, ThumbnailLoadsOffTheGuiThreadAndHandsItsImageToAnAction) {
    chosen = {picture(QStringLiteral("board.png"))};
    sheet.addImages();
    ThumbnailLoader loader(400);
    QImage selected;
    AssetThumbnail thumbnail(library.items().front(), loader, [&](const QImage& image) { selected = image; });
    thumbnail.show();
    // This click lands before the loader has finished, so the action must not run with an empty
    // image.
    thumbnail.click();  // nothing loaded yet: nothing handed on
    EXPECT_TRUE(selected.isNull());
    // qWaitFor keeps processing events while polling, which lets the loader's result reach the
    // thumbnail before the second click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbnail.image().isNull(); }));
    thumbnail.click();
    EXPECT_EQ(selected.size(), QSize(40, 30));
}

TEST_F(ImageSheetTest, FiveHundredImagesScrollAtTheirOwnHeightAndTheKeyboardReachesTheLast) {
    QStringList files;
    for (int i = 1; i <= 500; ++i)
        files << picture(QStringLiteral("Whiteboard diagram of the quarterly budget flow for finance %1.png").arg(i));
    // importImages returns how many files it added, and all 500 must count.
    ASSERT_EQ(library.importImages(files), 500);
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QCoreApplication::processEvents();

    // 640 is the screen height, minus 40 for the title bar.
    EXPECT_LE(sheet.height(), 640 - 40) << "fits the smallest screen with its title bar";
    const QList<AssetThumbnail*> cells = thumbnails();
    ASSERT_EQ(cells.size(), 500);
    auto* scroll = sheet.findChild<QScrollArea*>();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    expectLaidOutInScrolledContent(*scroll, {cells.begin(), cells.end()});

    cells.first()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(inView(*scroll, *cells.last()));
    // The bound of twice the cell count stops the loop if Tab focus cycles away without ever
    // reaching the last cell.
    for (int i = 0; i < 2 * cells.size() && QApplication::focusWidget() != cells.last(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cells.last());
    EXPECT_TRUE(inView(*scroll, *cells.last()));
}

TEST_F(ImageSheetTest, DoneAndReturnAskToClose) {
    QSignalSpy closing(&sheet, &ImageLibrarySheet::closeRequested);
    EXPECT_TRUE(sheet.doneButton()->isDefault());
    sheet.doneButton()->click();
    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // The button click, Return and Escape each emit closeRequested once, which gives three
    // emissions.
    EXPECT_EQ(closing.count(), 3);
}

}  // namespace
}  // namespace rendivo::test
