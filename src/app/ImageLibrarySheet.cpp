/*
 * Shows the asset library's images as a window-modal sheet of thumbnails. The sheet keeps no list
 * of its own: each itemsChanged from the library runs rebuild, which deletes every thumbnail and
 * makes new ones from the library's current items. rebuild also switches the stacked content
 * between the scrolling grid and an empty-state page and fixes their height. Adding goes through
 * presentImageImportPanel, and each thumbnail's context menu reveals or removes its file. Done,
 * Escape and closing the window only emit closeRequested, so the caller closes the sheet.
 */
#include "app/ImageLibrarySheet.h"

#include "app/AdaptiveGridLayout.h"
#include "app/AssetThumbnail.h"
#include "app/FolderReveal.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/ThumbnailLoader.h"
#include "platform/DesktopServices.h"
#include "storage/AssetLibrary.h"
#include "storage/ImageDecoding.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rendivo {

ImageLibrarySheet::ImageLibrarySheet(AssetLibrary& library, DesktopServices& desktop, ChooseImageFiles chooseFiles,
                                     QWidget* parent)
    : QDialog(parent), m_library(library), m_desktop(desktop), m_chooseFiles(std::move(chooseFiles)) {
    setObjectName(QStringLiteral("imageLibrarySheet"));
    setWindowTitle(QStringLiteral("Whiteboard Images"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    // One loader, owned by the sheet and sized by ImageDecoding::kThumbnailLargestSide, is passed
    // by reference to every thumbnail that rebuild creates.
    m_loader = new ThumbnailLoader(ImageDecoding::kThumbnailLargestSide, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Whiteboard Images"), this);
    title->setFont(rendivoFont(RendivoTextStyle::headline, this->font()));
    auto* note = new QLabel(QStringLiteral("Add images before you record; place them from the whiteboard's tray."), this);
    note->setFont(rendivoFont(RendivoTextStyle::caption, this->font()));
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, RendivoPalette::secondaryText(this));
    note->setPalette(notePalette);
    titles->addWidget(title);
    titles->addWidget(note);
    header->addLayout(titles);
    header->addStretch();
    auto* add = new QPushButton(RendivoSymbols::icon(QStringLiteral("plus")), QStringLiteral("Add Images…"), this);
    add->setObjectName(QStringLiteral("addImages"));
    // With auto-default off, Return reaches Done, the default button, even while Add has the
    // focus.
    add->setAutoDefault(false);
    header->addWidget(add);
    layout->addLayout(header);

    m_content = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that is always shown keeps the viewport's width the same whether or not the
    // grid overflows, so the width used in rebuild's height calculation does not shift.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("imageGrid"));
    // The layout is owned by m_grid, and rebuild reaches it again through m_grid->layout().
    new AdaptiveGridLayout(100, 130, 12, 12, m_grid);
    m_scroll->setWidget(m_grid);
    m_content->addWidget(m_scroll);

    m_empty = new QWidget(m_content);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_empty->setMinimumHeight(160);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(8);
    emptyLayout->addStretch();
    auto* emptyIcon = new QLabel(m_empty);
    emptyIcon->setPixmap(RendivoSymbols::pixmap(QStringLiteral("photo.on.rectangle.angled"), 30,
                                                RendivoPalette::tertiaryText(this), devicePixelRatioF()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyLabel = new QLabel(emptyText(), m_empty);
    emptyLabel->setObjectName(QStringLiteral("emptyText"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    emptyLabel->setFont(rendivoFont(RendivoTextStyle::callout, this->font()));
    emptyLabel->setPalette(notePalette);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyLabel);
    emptyLayout->addStretch();
    m_content->addWidget(m_empty);
    layout->addWidget(m_content);

    auto* footer = new QHBoxLayout;
    footer->addStretch();
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    footer->addWidget(m_done);
    layout->addLayout(footer);

    connect(add, &QPushButton::clicked, this, &ImageLibrarySheet::addImages);
    connect(m_done, &QPushButton::clicked, this, &ImageLibrarySheet::closeRequested);
    // Every library change rebuilds the grid in full; nothing is updated in place.
    connect(&m_library, &AssetLibrary::itemsChanged, this, &ImageLibrarySheet::rebuild);
    // The first build picks the grid or the empty page before the sheet is first shown.
    rebuild();
}

QString ImageLibrarySheet::emptyText() {
    // HEIC has no reader here, so the library does not take it.
    return QStringLiteral("No images yet. PNG, JPEG, GIF, PDF and SVG are supported.");
}

void ImageLibrarySheet::addImages() { presentImageImportPanel(m_library, this, m_chooseFiles); }

bool ImageLibrarySheet::showsEmptyState() const { return m_content->currentWidget() == m_empty; }

void ImageLibrarySheet::rebuild() {
    QLayout* grid = m_grid->layout();
    // takeAt(0) returns null once the layout is empty. Deleting each widget also drops its
    // context-menu connection, because the thumbnail is the sender.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AssetItem& item : m_library.items()) {
        // No selection action: clicking a thumbnail here does nothing.
        auto* thumbnail = new AssetThumbnail(item, *m_loader, {}, m_grid);
        thumbnail->setContextMenuPolicy(Qt::CustomContextMenu);
        // The path is copied into the lambda, so the menu acts on this item even while the library
        // changes.
        const QString path = item.path();
        connect(thumbnail, &QWidget::customContextMenuRequested, this, [this, thumbnail, path](const QPoint& pos) {
            showItemMenu(path, thumbnail->mapToGlobal(pos));
        });
        grid->addWidget(thumbnail);
    }
    const bool empty = m_library.items().empty();
    // An empty library shows the empty page; otherwise the scroll area holding the grid is shown.
    m_content->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_scroll));
    if (!empty) {
        // The grid's height is asked for a width of 560 − 40 − 16 = 504 and clamped to 200…420. A
        // grid that needs 650 gets 420 and scrolls, and one that needs 130 gets 200.
        const int height = std::clamp(grid->heightForWidth(kWidth - 40 - 16), kGridMinimumHeight, kGridMaximumHeight);
        m_scroll->setFixedHeight(height);
        m_content->setFixedHeight(height);
    } else {
        // The empty page is at least 160 high, or taller if its icon and wrapped text need more.
        m_content->setFixedHeight(std::max(160, m_empty->sizeHint().height()));
    }
}

void ImageLibrarySheet::showItemMenu(const QString& path, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    // A new menu is built for each request and deletes itself once it is dismissed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Show in Folder"), this,
                    [this, path] { revealInFolder(m_desktop, path, RevealedItem::file, this); });
    QAction* remove = menu->addAction(QStringLiteral("Remove from Library"), this, [this, path] {
        // At once, without asking: the file goes to the Trash.
        m_library.remove(path);
    });
    remove->setObjectName(QStringLiteral("destructive"));
    menu->popup(globalPos);
}

// Escape and the window's close button emit closeRequested instead of closing the dialog, in the
// same way as Done.
void ImageLibrarySheet::reject() { emit closeRequested(); }

}  // namespace rendivo

#include "moc_ImageLibrarySheet.cpp"
