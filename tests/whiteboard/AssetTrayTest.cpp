/*
 * Drives the asset tray widget against a real asset library in a temporary folder and the
 * fixture's whiteboard model, checking its empty state, its grid of thumbnail cells, keyboard
 * scrolling, placing images on the board and the shared import dialog. Images reach the library
 * either straight through importImages or by clicking an add button while a NextImportPanel
 * answers the modal file dialog that the click opens. Thumbnails decode away from the GUI thread
 * and reach the tray through the event loop, so tests wait on a cell's busy indicator before they
 * rely on a decoded image, and the fixture drains the global thread pool before the library and
 * the folder are destroyed.
 */
#include "whiteboard/AssetTray.h"

#include "WhiteboardModelFixture.h"
#include "WhiteboardTestDrops.h"
#include "app/AssetThumbnail.h"
#include "app/ImageImportPanel.h"
#include "app/ImageLibrarySheet.h"
#include "platform/FakeDesktopServices.h"
#include "storage/AssetLibrary.h"
#include "support/ScrolledContent.h"
#include "support/TempDir.h"
#include "whiteboard/WhiteboardInteractionView.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace rendivo {
namespace {

// How an import panel was set up when it opened.
struct ImportPanelSeen {
    QString title;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QString acceptLabel;
    QStringList nameFilters;
    // Compares all four fields, so one equality shows that two dialogs were set up alike.
    bool operator==(const ImportPanelSeen&) const = default;
};

// Answers the next modal file dialog with `file` once it is open, and keeps
// how it was set up. The name goes straight into the dialog's name field,
// which is what the dialog reads on accept: QFileDialog::selectFile leaves
// that field alone while it has the keyboard focus, and whether it has it
// by then depends on when the window was activated. A dialog that does not
// take the answer is rejected and the test fails, rather than waiting for
// ever on a dialog nobody answers again.
class NextImportPanel {
public:
    // The 10 ms poll starts here, so the panel must be made before the call that opens the dialog;
    // the dialog's modal loop keeps the timer firing while that call blocks.
    explicit NextImportPanel(QString file) : m_file(std::move(file)) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answer(); });
        m_poll.start();
    }
    // Kept at one address, since the timer's lambda captures this.
    NextImportPanel(const NextImportPanel&) = delete;
    NextImportPanel& operator=(const NextImportPanel&) = delete;

    // How the dialog was set up; nothing when none opened.
    const std::optional<ImportPanelSeen>& seen() const { return m_seen; }

private:
    // Runs on each tick and does nothing until a visible modal file dialog is active. Every
    // failure path rejects the dialog, so the blocked call in the test returns and its assertions
    // run.
    void answer() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before answering, so each panel answers only the first dialog it finds.
        m_poll.stop();
        // Recorded before the name is typed, so seen() reports the dialog as it opened, and it is
        // set even when answering then fails.
        m_seen = ImportPanelSeen{dialog->windowTitle(), dialog->fileMode(), dialog->labelText(QFileDialog::Accept),
                                 dialog->nameFilters()};
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the file dialog has no name field";
            dialog->reject();
            return;
        }
        name->setText(m_file);
        // The dialog must read back exactly one selected file, the one typed; any other list means
        // accepting would choose something else.
        if (dialog->selectedFiles() != QStringList{m_file}) {
            ADD_FAILURE() << "the file dialog chose " << dialog->selectedFiles().join(u' ').toStdString()
                          << " instead of " << m_file.toStdString();
            dialog->reject();
            return;
        }
        static_cast<QDialog*>(dialog)->accept();  // as the "Add to Library" button would
        // Visibility after accept is the only sign checked that the dialog took the file.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << m_file.toStdString();
            dialog->reject();
        }
    }

    QString m_file;
    QTimer m_poll;
    std::optional<ImportPanelSeen> m_seen;
};

// dir is declared before library, so it exists when the library's constructor takes a path inside
// it; reload reads the library folder before any test uses it.
class AssetTrayTest : public test::WhiteboardModelFixture {
protected:
    AssetTrayTest() : library(dir.filePath(QStringLiteral("Library/Assets"))) { library.reload(); }
    // The tray is destroyed first, then the pool is drained so that no background job is still
    // running when the library and the folder, destroyed after this body, go away.
    ~AssetTrayTest() override {
        tray.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A failed ASSERT here returns only from this helper, so the calling test carries on; the
    // height is always 480.
    void showTray(int width = 200) {
        tray = std::make_unique<AssetTray>(model, library);
        tray->resize(width, 480);
        tray->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tray.get()));
        settle();
    }
    // Lets the layouts apply.
    static void settle() { QTest::qWait(20); }
    QString picture(const QString& name, QSize size) const {
        return test::writeBlankPicture(dir.filePath(name), size, QImage::Format_Grayscale8);
    }
    // A large picture decoded under the sanitizers on a busy machine can take
    // well over ten seconds; the bound only ends a hung wait.
    static bool waitForImage(AssetThumbnail* cell) {
        // Returns false on timeout, so callers wrap it in ASSERT_TRUE.
        return QTest::qWaitFor([cell] { return !cell->showsBusyIndicator(); }, 60000);
    }

    test::TempDir dir;
    AssetLibrary library;
    std::unique_ptr<AssetTray> tray;
};

TEST_F(AssetTrayTest, EmptyLibraryShowsTheHintUntilAnImportBringsTheGrid) {
    showTray();
    EXPECT_TRUE(tray->showsEmptyState());
    const auto* hint = tray->findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("Add images to your library and click one to place it on the board."));
    EXPECT_FALSE(tray->findChild<QLabel*>(QStringLiteral("emptySymbol"))->pixmap().isNull());
    EXPECT_EQ(tray->emptyAddButton()->text(), QStringLiteral("Add Images…"));
    EXPECT_EQ(tray->addButton()->toolTip(), QStringLiteral("Add images to the library"));
    EXPECT_FALSE(tray->grid()->isVisible());

    // Made before the click, because the click blocks inside the modal dialog until the panel
    // answers it.
    const NextImportPanel panel(picture(QStringLiteral("diagram.png"), {120, 80}));
    tray->emptyAddButton()->click();
    // seen() is empty if the poll never found a dialog, which the message reports.
    ASSERT_TRUE(panel.seen()) << "no file dialog opened";
    settle();
    EXPECT_FALSE(tray->showsEmptyState());
    EXPECT_TRUE(tray->grid()->isVisible());
    ASSERT_EQ(tray->thumbnails().size(), 1);
    // The tooltip is the file's name without its extension: diagram.png shows as diagram.
    EXPECT_EQ(tray->thumbnails()[0]->toolTip(), QStringLiteral("diagram"));

    // It follows removals too.
    library.remove(library.items().front().path());
    EXPECT_TRUE(tray->showsEmptyState());
    EXPECT_TRUE(tray->thumbnails().isEmpty());
}

TEST_F(AssetTrayTest, ANarrowTrayShowsTwoColumnsOfSquareCells) {
    library.importImages({picture(QStringLiteral("a.png"), {40, 30}), picture(QStringLiteral("b.png"), {40, 30}),
                          picture(QStringLiteral("c.png"), {40, 30})});
    showTray(200);
    const QList<AssetThumbnail*> cells = tray->thumbnails();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_FALSE(tray->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
    // At width 200 two cells of 84 fit with a 12 margin and an 8 gap: 12 + 84 + 8 + 84 = 188,
    // leaving 12 on the right, so the third cell wraps to a second row one cell height plus 8
    // lower.
    EXPECT_EQ(cells[0]->geometry().topLeft(), QPoint(12, 0));
    EXPECT_EQ(cells[1]->geometry().left(), 12 + 84 + 8);
    EXPECT_EQ(cells[2]->geometry().topLeft(), QPoint(12, cells[0]->height() + 8));
    for (const AssetThumbnail* cell : cells) {
        EXPECT_EQ(cell->width(), 84);
        EXPECT_EQ(cell->imageSquare().size(), QSize(84, 84));
        EXPECT_GT(cell->height(), 84);  // the name below the square
    }
}

TEST_F(AssetTrayTest, FiveHundredImagesScrollAtTheirOwnHeightAndTheKeyboardReachesTheLast) {
    // Long names and 500 cells in a 400-high tray force scrolling; the check below asks that each
    // cell sits at its own height in the scrolled content.
    QStringList files;
    for (int i = 1; i <= 500; ++i)
        files << picture(QStringLiteral("Whiteboard diagram of the quarterly budget flow for finance %1.png").arg(i),
                         {8, 6});
    ASSERT_EQ(library.importImages(files), 500);
    // The tray of a whiteboard window on a small screen.
    tray = std::make_unique<AssetTray>(model, library);
    tray->resize(200, 400);
    tray->show();
    // Tab moves focus only within an active window, so the test activates it and waits for that
    // rather than only for exposure.
    QApplication::setActiveWindow(tray.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(tray.get()));
    settle();

    const QList<AssetThumbnail*> cells = tray->thumbnails();
    ASSERT_EQ(cells.size(), 500);
    auto* scroll = tray->findChild<QScrollArea*>();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    test::expectLaidOutInScrolledContent(*scroll, {cells.begin(), cells.end()});
    // The last cell names the library's last item, so cells follow the library's order.
    EXPECT_EQ(cells.last()->toolTip(), library.items().back().name);

    cells.first()->setFocus(Qt::TabFocusReason);
    // Out of view before tabbing, so seeing it at the end shows that moving focus there scrolled
    // the area.
    EXPECT_FALSE(test::inView(*scroll, *cells.last()));
    // At most 1000 presses, so a focus chain that never reaches the last cell ends the loop and
    // the ASSERT below fails instead of the test hanging.
    for (int i = 0; i < 2 * cells.size() && QApplication::focusWidget() != cells.last(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cells.last());
    EXPECT_TRUE(test::inView(*scroll, *cells.last()));
}

TEST_F(AssetTrayTest, AThumbnailPlacesAtItsOwnSizeOnceLoadedAndADropAtTheFullSize) {
    const QString photo = picture(QStringLiteral("photo.png"), {4000, 3000});
    library.importImages({picture(QStringLiteral("other.png"), {40, 30}), photo});
    const std::vector<AssetItem> listed = library.items();
    tray = std::make_unique<AssetTray>(model, library);
    tray->resize(200, 480);
    tray->show();
    // Starts at the first cell and switches to the one named photo, wherever the library put it.
    AssetThumbnail* cell = tray->thumbnails()[0];
    for (AssetThumbnail* each : tray->thumbnails()) {
        if (each->item().name == QStringLiteral("photo"))
            cell = each;
    }

    // Still loading, whatever the machine's speed: a decoded image reaches
    // the tray through the event loop, which has not run since the cells
    // were made.
    ASSERT_TRUE(cell->showsBusyIndicator());
    // A click on a cell that is still loading places nothing.
    cell->click();
    EXPECT_TRUE(model.document().items.isEmpty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tray.get()));
    ASSERT_TRUE(waitForImage(cell));
    // Only once the decoded image has arrived does a click place the picture.
    cell->click();
    ASSERT_EQ(model.document().items.size(), 1);
    const WhiteboardImage placed = imageItems(model.document().items)[0];
    EXPECT_EQ(placed.frame.size(), QSizeF(400, 300));
    EXPECT_EQ(placed.url, cell->item().url);
    // Placing leaves the library as it was: its items equal the list taken before the tray was
    // made.
    EXPECT_EQ(library.items(), listed);

    // The same file dropped on the canvas is measured at up to 4096 pixels.
    WhiteboardInteractionView canvas(model, library, 0.5);
    canvas.resize(800, 500);
    test::dropOnto(canvas, {QUrl::fromLocalFile(photo)});
    // The drop lands asynchronously, so the test waits up to 10 s for the second item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.document().items.size() == 2; }, 10000));
    // Both sizes keep the photo's 4:3 shape: 400 × 300 from the cell and 608 × 456 from the drop.
    EXPECT_EQ(imageItems(model.document().items)[1].frame.size(), QSizeF(608, 456));
}

TEST_F(AssetTrayTest, AFileThatDoesNotDecodeKeepsItsIndicatorAndPlacesNothing) {
    // A PNG cut short after its header: the library takes it, no decoder does.
    QByteArray whole;
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString broken = dir.write(QStringLiteral("broken.png"), whole.left(60));
    library.importImages({broken, picture(QStringLiteral("fine.png"), {40, 30})});
    ASSERT_EQ(library.items().size(), 2u);
    showTray();
    AssetThumbnail* brokenCell = nullptr;
    AssetThumbnail* fineCell = nullptr;
    // Sorts the two cells by name; any cell not named broken counts as the fine one.
    for (AssetThumbnail* each : tray->thumbnails())
        (each->item().name == QStringLiteral("broken") ? brokenCell : fineCell) = each;
    ASSERT_TRUE(brokenCell && fineCell);

    // The fine cell's decode finishing, then 200 ms more, gives the broken one time to fail; its
    // indicator still showing means a failed decode does not clear it.
    ASSERT_TRUE(waitForImage(fineCell));
    QTest::qWait(200);
    EXPECT_TRUE(brokenCell->showsBusyIndicator());
    brokenCell->click();
    EXPECT_TRUE(model.document().items.isEmpty());
}

TEST_F(AssetTrayTest, ShowingTheTrayAgainMakesNewCellsWithTheThumbnailsAlreadyDecoded) {
    library.importImages({picture(QStringLiteral("a.png"), {40, 30})});
    showTray();
    ASSERT_TRUE(waitForImage(tray->thumbnails()[0]));
    tray->hide();
    EXPECT_TRUE(tray->thumbnails().isEmpty());
    // With no event loop run since the show, the new cell already has no busy indicator, so its
    // thumbnail does not wait on a fresh decode.
    tray->show();
    ASSERT_EQ(tray->thumbnails().size(), 1);
    EXPECT_FALSE(tray->thumbnails()[0]->showsBusyIndicator());
}

TEST_F(AssetTrayTest, TheImageSheetAndTheTrayOpenTheSameImportPanel) {
    FakeDesktopServices desktop;
    ImageLibrarySheet sheet(library, desktop);
    const NextImportPanel panelOfSheet(picture(QStringLiteral("first.png"), {40, 30}));
    // Each panel answers with a different file, so the library ends with two items.
    sheet.addImages();
    ASSERT_TRUE(panelOfSheet.seen()) << "the sheet opened no file dialog";

    showTray();
    const NextImportPanel panelOfTray(picture(QStringLiteral("second.png"), {40, 30}));
    tray->addButton()->click();
    ASSERT_TRUE(panelOfTray.seen()) << "the tray opened no file dialog";

    const ImportPanelSeen& fromSheet = *panelOfSheet.seen();
    const ImportPanelSeen& fromTray = *panelOfTray.seen();
    EXPECT_EQ(fromSheet.title, QStringLiteral("Choose images to use on the whiteboard while recording."));
    EXPECT_EQ(fromSheet.fileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(fromSheet.acceptLabel, QStringLiteral("Add to Library"));
    EXPECT_EQ(fromSheet.nameFilters, QStringList{imageImportNameFilter()});
    // One comparison covers the whole setup, so the tray's dialog matches the sheet's in every
    // field checked above.
    EXPECT_TRUE(fromSheet == fromTray);
    EXPECT_EQ(library.items().size(), 2u);
}

}  // namespace
}  // namespace rendivo
