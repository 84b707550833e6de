/*
 * Lists the asset library's images as thumbnail cells in an adaptive grid inside a scroll area, or
 * shows an empty-state page with an add button when the library has no items. Cells exist only
 * while the tray is visible. rebuild makes or reuses them on each showing and each library change,
 * and hiding drops them, while the tray-owned thumbnail loader lives on. A cell's action adds its
 * image to the whiteboard model, sized to the decoded image's pixels.
 */
#include "whiteboard/AssetTray.h"

#include "app/AdaptiveGridLayout.h"
#include "app/AssetThumbnail.h"
#include "app/ImageImportPanel.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/ThumbnailLoader.h"
#include "storage/AssetLibrary.h"
#include "storage/ImageDecoding.h"
#include "whiteboard/WhiteboardModel.h"

#include <QFontInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

AssetTray::AssetTray(WhiteboardModel& model, AssetLibrary& library, QWidget* parent)
    : QWidget(parent), m_model(model), m_library(library),
      m_loader(new ThumbnailLoader(ImageDecoding::kThumbnailLargestSide, this)) {
    setObjectName(QStringLiteral("assetTray"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kPadding, 10, kPadding, 0);
    auto* title = new QLabel(QStringLiteral("Images"), this);
    title->setObjectName(QStringLiteral("trayTitle"));
    title->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    header->addWidget(title);
    header->addStretch();
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addImages"));
    m_add->setAutoRaise(true);
    m_add->setIcon(RendivoSymbols::icon(QStringLiteral("plus")));
    m_add->setToolTip(QStringLiteral("Add images to the library"));
    m_add->setAccessibleName(QStringLiteral("Add images to the library"));
    header->addWidget(m_add);
    layout->addLayout(header);

    // There are two pages, the scrolling grid and the empty state, and rebuild switches between
    // them.
    m_content = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Shown whenever there is more to scroll to; a bar always shown would
    // take a column's width from a narrow tray.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("imageGrid"));
    auto* grid = new AdaptiveGridLayout(kMinimumColumnWidth, kMaximumColumnWidth, kSpacing, kSpacing, m_grid);
    grid->setContentsMargins(kPadding, 0, kPadding, kPadding);
    m_scroll->setWidget(m_grid);
    m_content->addWidget(m_scroll);

    m_empty = new QWidget(m_content);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    emptyLayout->setSpacing(kSpacing);
    emptyLayout->addStretch();
    auto* symbol = new QLabel(m_empty);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    // The symbol's side equals the title style's pixel size, so it matches the surrounding type;
    // it is drawn at the tray's pixel ratio.
    const int symbolSide = QFontInfo(rendivoFont(RendivoTextStyle::title, font())).pixelSize();
    symbol->setPixmap(RendivoSymbols::pixmap(QStringLiteral("photo.on.rectangle.angled"), symbolSide,
                                             RendivoPalette::secondaryText(this), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(hintText(), m_empty);
    hint->setObjectName(QStringLiteral("emptyText"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(rendivoFont(RendivoTextStyle::caption, font()));
    RendivoPalette::setTextColor(hint, RendivoPalette::secondaryText(this));
    m_emptyAdd = new QPushButton(QStringLiteral("Add Images…"), m_empty);
    m_emptyAdd->setObjectName(QStringLiteral("emptyAddImages"));
    m_emptyAdd->setAutoDefault(false);
    QFont small = m_emptyAdd->font();
    small = rendivoFont(RendivoTextStyle::footnote, small);
    m_emptyAdd->setFont(small);
    emptyLayout->addWidget(symbol);
    emptyLayout->addWidget(hint);
    emptyLayout->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_content->addWidget(m_empty);
    layout->addWidget(m_content, 1);

    connect(m_add, &QToolButton::clicked, this, &AssetTray::importImages);
    connect(m_emptyAdd, &QPushButton::clicked, this, &AssetTray::importImages);
    connect(&m_library, &AssetLibrary::itemsChanged, this, &AssetTray::rebuild);
    rebuild();
}

// This runs in the destructor body, before QObject deletes the children, so every cell is gone
// while the loader it may be loading from still exists.
AssetTray::~AssetTray() { dropCells(); }

QString AssetTray::hintText() {
    return QStringLiteral("Add images to your library and click one to place it on the board.");
}

bool AssetTray::showsEmptyState() const { return m_content->currentWidget() == m_empty; }

// Returned in layout order, skipping any item that is not a cell; the list is empty whenever the
// tray is hidden, since the cells are dropped then.
QList<AssetThumbnail*> AssetTray::thumbnails() const {
    QList<AssetThumbnail*> cells;
    QLayout* grid = m_grid->layout();
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* cell = qobject_cast<AssetThumbnail*>(grid->itemAt(i)->widget()))
            cells.append(cell);
    }
    return cells;
}

void AssetTray::importImages() { presentImageImportPanel(m_library, this); }

void AssetTray::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Cells were dropped on the last hide, so showing builds them again.
    rebuild();
}

void AssetTray::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    dropCells();
}

void AssetTray::dropCells() {
    // Each cell gives up its load as it goes; the thumbnails already decoded
    // stay with the loader for the next show.
    QLayout* grid = m_grid->layout();
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void AssetTray::rebuild() {
    const bool empty = m_library.items().empty();
    // The page is chosen even while the tray is hidden, so showsEmptyState is right at once and
    // the right page appears on the next show.
    m_content->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_scroll));
    if (!isVisible()) {
        dropCells();
        return;
    }
    // Cells are kept by item id, so that a change elsewhere in the library
    // does not load the others again.
    QHash<QString, AssetThumbnail*> kept;
    QLayout* grid = m_grid->layout();
    // Every item is taken out of the layout; the cells live on, outside the layout, in the hash
    // until they are placed again or deleted.
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (auto* cell = qobject_cast<AssetThumbnail*>(item->widget()))
            kept.insert(cell->item().id(), cell);
        delete item;
    }
    for (const AssetItem& item : m_library.items()) {
        // take removes the cell from the hash, so an id listed twice gets a reused cell only the
        // first time and a new cell after that.
        AssetThumbnail* cell = kept.take(item.id());
        if (cell && cell->item().url != item.url) {
            // Its action places the file it was made for.
            delete cell;
            cell = nullptr;
        }
        if (cell) {
            // setItem is skipped when the item is unchanged, which leaves the cell's thumbnail
            // alone.
            if (!(cell->item() == item))
                cell->setItem(item);
        } else {
            // The URL is copied into the callback so the cell's action adds this file, sized by
            // the decoded image in pixels.
            const QUrl url = item.url;
            cell = new AssetThumbnail(
                item, *m_loader, [this, url](const QImage& image) { m_model.addImage(url, QSizeF(image.size())); },
                m_grid);
        }
        grid->addWidget(cell);
        // A widget added to a parent that is already visible stays hidden until it is shown.
        cell->show();
    }
    // What is left in the hash belongs to items that are no longer in the library.
    qDeleteAll(kept);
}

}  // namespace rendivo

#include "moc_AssetTray.cpp"
