/*
 * Builds the home screen's widgets and keeps them in step with a HomeModel over the app's project
 * store: a toolbar, a header with banners, a sidebar of library rows and folders, and a scrolling
 * grid of project cards. Each model signal rebuilds only the parts it affects. Rebuilt widgets are
 * swapped in and the old ones deleted from the event loop, because the click or drop that caused
 * the change may belong to one of them. Cards are made in batches across event-loop turns and
 * tagged with a generation, so a stale batch stops. syncDialogs creates or destroys the sheet,
 * confirmation and refusal windows to mirror the model's optional state.
 */
#include "app/HomeView.h"

#include "app/AdaptiveGridLayout.h"
#include "app/AppModel.h"
#include "app/ElidedLabel.h"
#include "app/FolderListView.h"
#include "app/FolderReveal.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "app/ImageLibrarySheet.h"
#include "app/ProjectCard.h"
#include "app/RenameSheet.h"
#include "app/SidebarRow.h"
#include "app/RendivoButton.h"
#include "app/RendivoCardModifier.h"
#include "app/RendivoIconButtonLabel.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoWordmark.h"
#include "app/ThumbnailLoader.h"
#include "model/LogCategories.h"
#include "platform/DesktopServices.h"
#include "platform/DetachedTask.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {


namespace {

// Both roles are set, so labels drawing WindowText and widgets drawing Text take the same colour.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, RendivoTextStyle style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Uses the parent's font, so the parent must not be null.
    l->setFont(rendivoFont(style, parent->font()));
    return l;
}

// The symbol table has no picture of these two; the nearest of its own stand in.
QString drawnSymbol(const QString& symbol) {
    if (symbol == QLatin1String("arrow.uturn.backward.circle.fill"))
        return QStringLiteral("arrow.counterclockwise");
    if (symbol == QLatin1String("film.stack"))
        return QStringLiteral("rectangle.on.rectangle");
    return symbol;
}

QPixmap symbolPixmap(const QString& symbol, int side, const QColor& colour, const QWidget* widget) {
    // The symbol is drawn at the widget's device pixel ratio, so it stays sharp on high-density
    // screens.
    return RendivoSymbols::pixmap(drawnSymbol(symbol), side, colour, widget->devicePixelRatioF());
}

// Takes the first `count` items out of `layout` (all by default); their
// widgets go once control is back in the event loop, because the click or
// drop that asked for the change may be one of theirs.
void clearLater(QLayout* layout, std::optional<int> count = std::nullopt) {
    // Each pass takes index 0, so the first count items go in order. With five items and a count
    // of three, the original first three are removed and the last two stay. It stops early if the
    // layout runs out of items.
    for (int i = count.value_or(layout->count()); i > 0; --i) {
        QLayoutItem* item = layout->takeAt(0);
        if (!item)
            return;
        if (QWidget* widget = item->widget()) {
            // Hidden at once, so the widget stops showing and stops taking space while it waits to
            // be deleted.
            widget->hide();
            widget->deleteLater();
        }
        // This deletes only the layout's item wrapper; the widget itself goes later.
        delete item;
    }
}

// Puts `widgets` in place of the layout's own, which go as clearLater's do.
// The new are shown before the old are taken out: the layout never passes
// through a state with fewer of them, for which the sidebar's folder list
// below would grow for a moment, lose scroll range, and stay scrolled short
// of where the person had it once back at its height. (A widget left to
// the layout to show is shown only after the layout has run without it, and
// each one shown runs the layout at once.)
void replaceLater(QLayout* layout, const std::vector<QWidget*>& widgets) {
    // The count is taken before anything is added, so only the previous widgets, which sit ahead
    // of the new ones, are removed. With three old banners and two new ones, the layout holds five
    // and clearLater takes the first three.
    const int old = layout->count();
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    for (QWidget* widget : widgets)
        widget->show();
    clearLater(layout, old);
}

template <class W>
std::vector<W*> widgetsOf(const QLayout* layout) {
    std::vector<W*> out;
    // Spacers, nested layouts and widgets of other types are skipped, so the result may be shorter
    // than the layout's count.
    for (int i = 0; i < layout->count(); ++i)
        if (auto* widget = qobject_cast<W*>(layout->itemAt(i)->widget()))
            out.push_back(widget);
    return out;
}

// The section header of a sidebar group: upper case, small, spaced.
QLabel* sectionHeader(const QString& text, QWidget* parent) {
    // The text is upper-cased here, so callers pass it in normal case.
    QLabel* header = label(text.toUpper(), RendivoTextStyle::caption2, parent);
    QFont font = header->font();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    header->setFont(font);
    header->setContentsMargins(8, 0, 8, 4);
    setTextColour(header, RendivoPalette::tertiaryText(parent));
    return header;
}

std::optional<QUuid> selectedFolderID(const LibrarySelection& selection) {
    // The sidebar's folder list highlights only a folder selection. All and Recent clear its
    // highlight.
    if (selection.is(LibrarySelection::Case::folder))
        return selection.folderID();
    return std::nullopt;
}

}  // namespace

HomeView::HomeView(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), m_model(model), m_desktop(desktop), m_home(model.projectStore()) {
    setObjectName(QStringLiteral("home"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, RendivoPalette::background(this));
    setPalette(background);
    // Thumbnails are sized in device pixels. The ratio is floored at 1, so a ratio below one never
    // shrinks them under the card's side.
    m_thumbnails = new ThumbnailLoader(kCardThumbnailSide * std::max(1.0, devicePixelRatioF()), this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    // Content stops growing at kMaximumWidth, and a wider window leaves the rest empty.
    content->setMaximumWidth(kMaximumWidth);
    outer->addWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The screen's toolbar: one item at the primary-action place.
    auto* toolbar = new QToolBar(content);
    toolbar->setObjectName(QStringLiteral("homeToolbar"));
    auto* toolbarSpacer = new QWidget(toolbar);
    // The expanding spacer pushes the images button to the toolbar's far end.
    toolbarSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(toolbarSpacer);
    m_imagesButton = new QToolButton(toolbar);
    m_imagesButton->setObjectName(QStringLiteral("whiteboardImages"));
    m_imagesButton->setText(QStringLiteral("Whiteboard Images"));
    m_imagesButton->setIcon(QIcon(symbolPixmap(QStringLiteral("photo.on.rectangle"), 16,
                                               RendivoPalette::secondaryText(this), this)));
    m_imagesButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_imagesButton->setToolTip(QStringLiteral("Images available on the whiteboard while recording"));
    toolbar->addWidget(m_imagesButton);
    column->addWidget(toolbar);

    column->addWidget(makeHeader());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(makeSidebar());
    body->addWidget(makeGridColumn(), 1);
    column->addLayout(body, 1);

    connect(m_imagesButton, &QToolButton::clicked, this, &HomeView::showImages);
    connect(&m_model.recorder(), &RecordingCoordinator::stateChanged, this, &HomeView::updateNewRecordingButton);
    connect(&m_model.permissions(), &PermissionManager::statusesChanged, this, &HomeView::rebuildBanners);
    connect(&m_model, &AppModel::libraryMigrationChanged, this, &HomeView::rebuildBanners);
    connect(&m_home, &HomeModel::libraryChanged, this, [this] {
        // A library change can alter banners, row counts, folders and cards, so all four are
        // rebuilt.
        rebuildBanners();
        rebuildLibraryRows();
        updateFolderList();
        rebuildGrid();
    });
    connect(&m_home, &HomeModel::selectionChanged, this, [this] {
        rebuildLibraryRows();
        // The folders themselves are unchanged, so only the highlight moves, without rebuilding
        // the list.
        m_folderList->showSelection(selectedFolderID(m_home.selection()));
        rebuildGrid();
    });
    connect(&m_home, &HomeModel::searchChanged, this, &HomeView::rebuildGrid);
    connect(&m_home, &HomeModel::sortChanged, this, &HomeView::rebuildGrid);
    connect(&m_home, &HomeModel::dialogsChanged, this, &HomeView::syncDialogs);
    connect(&m_home, &HomeModel::renameTextChanged, this, [this] {
        // Only an open sheet is updated. A sheet made later starts from the model's current text
        // anyway.
        if (m_sheet)
            m_sheet->setName(m_home.renameText());
    });

    // Runs after the connections exist, so the screen's first state is complete before any signal
    // arrives.
    updateNewRecordingButton();
    rebuildBanners();
    rebuildLibraryRows();
    updateFolderList();
    rebuildGrid();
}

bool HomeView::event(QEvent* event) {
    // The flag limits the reload to the screen's first paint.
    if (event->type() == QEvent::Paint && !m_reloadStarted) {
        m_reloadStarted = true;
        // A rescan each time the screen is made, started once its first
        // frame is painted; nobody waits for it, and the store keeps what it
        // finds whether or not the screen is still there. A scan already
        // under way by then (the launch's, which starts with the window's
        // first frame) lists the library for the screen: a second one at
        // the same time would only share the cores with it and delay the
        // cards.
        QMetaObject::invokeMethod(
            this,
            [this] {
                ProjectStore& store = m_model.projectStore();
                // Skipped when the store is already loading.
                if (!store.isLoading())
                    runDetached(store.reload(), log::app(), "Library reload");
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

HomeView::~HomeView() {
    // Sheets and confirmations are windows of their own: they go with the screen.
    delete m_sheet;
    delete m_confirmation;
    delete m_refusalAlert;
    delete m_imageSheet;
}

RenameSheet* HomeView::sheet() const { return m_sheet; }
QMessageBox* HomeView::confirmation() const { return m_confirmation; }
QMessageBox* HomeView::refusalAlert() const { return m_refusalAlert; }
ImageLibrarySheet* HomeView::imageSheet() const { return m_imageSheet; }

QWidget* HomeView::makeHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(36, 32 + 4 - 8, 36, 20);
    layout->setSpacing(20);

    auto* row = new QHBoxLayout;
    auto* brand = new QVBoxLayout;
    brand->setSpacing(5);
    brand->addWidget(new RendivoWordmark(RendivoWordmark::Scale::header, header));
    QLabel* tagline = label(QStringLiteral("Record. Explain. Create."), RendivoTextStyle::caption, header);
    tagline->setObjectName(QStringLiteral("tagline"));
    // Indents the tagline by 37 pixels relative to the wordmark above it.
    tagline->setContentsMargins(37, 0, 0, 0);
    setTextColour(tagline, RendivoPalette::tertiaryText(this));
    brand->addWidget(tagline);
    row->addLayout(brand);
    row->addStretch();
    auto* newRecording = new RendivoButton(QStringLiteral("New Recording"), RendivoButtonStyle::Role::primary,
                                           RendivoButtonStyle::Size::large, header);
    newRecording->setSymbol(QStringLiteral("record.circle.fill"));
    // Kept as the base button so updateNewRecordingButton can enable or disable it.
    m_newRecording = newRecording;
    m_newRecording->setObjectName(QStringLiteral("newRecording"));
    row->addWidget(m_newRecording);
    layout->addLayout(row);
    connect(m_newRecording, &QPushButton::clicked, this, &HomeView::startNewRecording);

    m_bannerLayout = new QVBoxLayout;
    m_bannerLayout->setSpacing(20);
    m_bannerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_bannerLayout);
    return header;
}

QWidget* HomeView::makeSidebar() {
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    // Fixed width, so the grid column takes every change in window width.
    sidebar->setFixedWidth(kSidebarWidth);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(24, 2, 8, 0);
    layout->setSpacing(18);

    m_libraryGroup = new QVBoxLayout;
    m_libraryGroup->setSpacing(2);
    layout->addLayout(m_libraryGroup);

    // The Folders header stays put above its rows, which scroll in the
    // height left below it.
    auto* folders = new QVBoxLayout;
    folders->setSpacing(2);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(sectionHeader(QStringLiteral("Folders"), sidebar));
    headerRow->addStretch();
    m_newFolder = new RendivoIconButtonLabel(QStringLiteral("plus"), 20, sidebar);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));
    m_newFolder->setToolTip(QStringLiteral("New Folder"));
    m_newFolder->setAccessibleName(QStringLiteral("New Folder"));
    headerRow->addWidget(m_newFolder);
    folders->addLayout(headerRow);
    m_folderList = new FolderListView(sidebar);
    // Stretch 1 lets the folder list take the height left in the sidebar and scroll within it.
    folders->addWidget(m_folderList, 1);
    m_folderHint = label(QStringLiteral("Drag a project onto a folder to file it."), RendivoTextStyle::caption, sidebar);
    m_folderHint->setObjectName(QStringLiteral("folderHint"));
    m_folderHint->setWordWrap(true);
    m_folderHint->setContentsMargins(8, 4, 8, 0);
    // Fixed vertically, so the hint never takes height from the folder list.
    m_folderHint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextColour(m_folderHint, RendivoPalette::tertiaryText(this));
    folders->addWidget(m_folderHint);
    layout->addLayout(folders, 1);
    layout->addStretch();

    connect(m_newFolder, &QAbstractButton::clicked, this, [this] { m_home.startNewFolder(); });
    connect(m_folderList, &FolderListView::folderChosen, this,
            [this](const QUuid& id) { m_home.setSelection(LibrarySelection::folder(id)); });
    connect(m_folderList, &FolderListView::menuRequested, this, &HomeView::showFolderMenu);
    m_folderList->setDropAction(
        [this](const QStringList& texts, const QUuid& id) { return m_home.fileDroppedProjects(texts, id); });
    return sidebar;
}

QWidget* HomeView::makeGridColumn() {
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("gridScroll"));
    // The inner widget follows the viewport's width. Keeping the vertical bar always on means that
    // width does not change as cards fill past the visible height.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget gives the scroll area ownership of it.
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("gridColumn"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(28, 0, 28, 32);
    layout->setSpacing(14);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    // A folder's name may be longer than the room left beside the search
    // field and the sort menu, which stay in the window.
    m_title = new ElidedLabel(QString(), inner);
    m_title->setFont(rendivoFont(RendivoTextStyle::headline, inner->font()));
    m_title->setObjectName(QStringLiteral("libraryTitle"));
    headerRow->addWidget(m_title);
    headerRow->addStretch();
    m_search = new QLineEdit(inner);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedWidth(200);
    m_search->setClearButtonEnabled(true);
    headerRow->addWidget(m_search);
    m_sort = new QComboBox(inner);
    m_sort->setObjectName(QStringLiteral("sort"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setFixedWidth(110);
    for (HomeSortOrder order : {HomeSortOrder::recent, HomeSortOrder::name, HomeSortOrder::duration})
        m_sort->addItem(sortOrderText(order), int(order));
    headerRow->addWidget(m_sort);
    m_folderButton = new QToolButton(inner);
    m_folderButton->setObjectName(QStringLiteral("showRecordingsFolder"));
    m_folderButton->setAutoRaise(true);
    m_folderButton->setIcon(QIcon(symbolPixmap(QStringLiteral("folder"), 16, RendivoPalette::secondaryText(this), this)));
    m_folderButton->setToolTip(QStringLiteral("Show recordings folder"));
    m_folderButton->setAccessibleName(QStringLiteral("Show recordings folder"));
    headerRow->addWidget(m_folderButton);
    layout->addLayout(headerRow);

    m_grid = new QWidget(inner);
    m_grid->setObjectName(QStringLiteral("grid"));
    // Installs itself as m_grid's layout by taking m_grid as its parent.
    new AdaptiveGridLayout(230, 300, 18, 18, m_grid);
    layout->addWidget(m_grid);

    m_emptyState = new QWidget(inner);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    // Only one of grid and empty state is visible at a time; showEmptyState chooses which.
    m_emptyState->setMinimumHeight(220);
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(10);
    empty->addStretch();
    m_emptySymbol = new QLabel(m_emptyState);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    m_emptyTitle = label(QString(), RendivoTextStyle::headline, m_emptyState);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyMessage = label(QString(), RendivoTextStyle::callout, m_emptyState);
    m_emptyMessage->setObjectName(QStringLiteral("emptyMessage"));
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    setTextColour(m_emptyMessage, RendivoPalette::secondaryText(this));
    empty->addWidget(m_emptySymbol);
    empty->addWidget(m_emptyTitle);
    empty->addWidget(m_emptyMessage);
    empty->addStretch();
    layout->addWidget(m_emptyState);
    // The trailing stretch holds the header, grid and empty state at the top of the column.
    layout->addStretch();
    m_scroll->setWidget(inner);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_home.setSearch(text); });
    connect(m_sort, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_home.setSort(HomeSortOrder(m_sort->itemData(index).toInt())); });
    connect(m_folderButton, &QToolButton::clicked, this, &HomeView::revealProjectsFolder);
    return m_scroll;
}

void HomeView::keyPressEvent(QKeyEvent* event) {
    // Return is the screen's default action; keys typed into a sheet never
    // get here. A text field passes Return on once it has handled it, and
    // Return typed into text is never a request to record.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focused = focusWidget();
    // Text-entry widgets are matched by class name, so any subclass of these also counts as
    // typing.
    const bool typing = focused && (qobject_cast<QLineEdit*>(focused) || focused->inherits("QAbstractSpinBox") ||
                                    focused->inherits("QTextEdit") || focused->inherits("QPlainTextEdit"));
    // Only the keypad flag is masked out. A keypad Enter still records, while Ctrl+Return or
    // Shift+Return does not.
    if (returnKey && !typing && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        startNewRecording();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeView::startNewRecording() {
    // Does nothing while a recording is under way or in any other non-idle state.
    if (!m_model.recorder().state().is(RecordingState::Case::idle))
        return;
    // Permissions are refreshed before the route changes, so the next screen sees current
    // statuses.
    m_model.permissions().refresh();
    m_model.setRoute(AppRoute::newRecording());
}

void HomeView::updateNewRecordingButton() {
    m_newRecording->setEnabled(m_model.recorder().state().is(RecordingState::Case::idle));
}

void HomeView::revealProjectsFolder() {
    // Opens the library directory's "Projects" folder, using the path as a folder rather than a
    // file.
    revealInFolder(m_desktop, QDir(m_model.settings().libraryDirectoryPath()).filePath(QStringLiteral("Projects")),
                   RevealedItem::folder, this);
}

QWidget* HomeView::makeBanner(const HomeBanner& banner) {
    std::optional<QColor> tint;
    // Tint::none leaves the card with no tint.
    if (banner.tint == HomeBanner::Tint::warning)
        tint = RendivoPalette::warning(this);
    else if (banner.tint == HomeBanner::Tint::destructive)
        tint = RendivoPalette::destructive(this);
    auto* frame = new RendivoCardModifier(tint, RendivoCardModifier::kDefaultRadius, this);
    frame->setObjectName(QStringLiteral("banner"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    // Any symbol colour that is neither warning nor destructive is drawn with the accent.
    const QColor symbolColour = banner.symbolColor == HomeBanner::SymbolColor::warning ? RendivoPalette::warning(this)
                                : banner.symbolColor == HomeBanner::SymbolColor::destructive
                                    ? RendivoPalette::destructive(this)
                                    : RendivoPalette::accent(this);
    auto* symbol = new QLabel(frame);
    symbol->setObjectName(QStringLiteral("bannerSymbol"));
    symbol->setPixmap(symbolPixmap(banner.symbol, 16, symbolColour, this));
    // Stored on the label, so the symbol and colour shown can be read back from the widget.
    symbol->setProperty("symbol", banner.symbol);
    symbol->setProperty("symbolColour", symbolColour);
    row->addWidget(symbol);
    QLabel* text = label(banner.text, RendivoTextStyle::callout, frame);
    text->setObjectName(QStringLiteral("bannerText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    for (const QString& title : banner.buttons) {
        auto* button = new QPushButton(title, frame);
        // Not auto-default, so focusing a banner button never makes it the one that Return
        // presses.
        button->setAutoDefault(false);
        QFont small = button->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        button->setFont(small);
        // The banner is captured by value, so the handler keeps its own copy after banners are
        // rebuilt.
        connect(button, &QPushButton::clicked, this, [this, banner, title] { bannerButtonClicked(banner, title); });
        row->addWidget(button);
    }
    return frame;
}

void HomeView::bannerButtonClicked(const HomeBanner& banner, const QString& button) {
    switch (banner.kind) {
    // The permission banner's only button leads to the permissions screen.
    case HomeBanner::Kind::permission: m_model.setRoute(AppRoute::permissions()); break;
    case HomeBanner::Kind::migration:
        if (button == QLatin1String("Reveal")) {
            // If the migration report has already been cleared, Reveal does nothing.
            if (const auto& report = m_model.libraryMigration())
                revealInFolder(m_desktop, report->newRoot, RevealedItem::folder, this);
        } else {
            // Any button other than Reveal dismisses the migration report.
            m_model.setLibraryMigration(std::nullopt);
        }
        break;
    case HomeBanner::Kind::recovery:
        if (button == QLatin1String("Open"))
            m_model.setRoute(AppRoute::editor(banner.projectID));  // the banner stays
        else
            m_model.projectStore().dismissRecoveryReport(banner.projectID);
        break;
    }
}

void HomeView::rebuildBanners() {
    std::vector<HomeBanner> banners;
    // Banners are ordered permission, then migration, then recoveries in the store's order.
    if (auto permission = HomeModel::permissionBanner(m_model.permissions().statuses()))
        banners.push_back(*permission);
    if (auto migration = HomeModel::migrationBanner(m_model.libraryMigration()))
        banners.push_back(*migration);
    for (HomeBanner& recovery : m_home.recoveryBanners())
        banners.push_back(std::move(recovery));
    std::vector<QWidget*> made;
    for (const HomeBanner& banner : banners)
        made.push_back(makeBanner(banner));
    replaceLater(m_bannerLayout, made);
}

std::vector<QWidget*> HomeView::banners() const { return widgetsOf<QWidget>(m_bannerLayout); }

void HomeView::rebuildLibraryRows() {
    // Rows are parented to the sidebar, which is found through the hint label it already holds.
    QWidget* sidebar = m_folderHint->parentWidget();
    const LibrarySelection& selection = m_home.selection();
    auto* all = new SidebarRow(QStringLiteral("All Projects"), QStringLiteral("square.grid.2x2"),
                               m_home.allProjectsCount(), selection.is(LibrarySelection::Case::all), sidebar);
    auto* recent = new SidebarRow(QStringLiteral("Recent"), QStringLiteral("clock"), std::nullopt,
                                  selection.is(LibrarySelection::Case::recent), sidebar);
    connect(all, &SidebarRow::clicked, this, [this] { m_home.setSelection(LibrarySelection::all()); });
    connect(recent, &SidebarRow::clicked, this, [this] { m_home.setSelection(LibrarySelection::recent()); });
    // The section header is rebuilt each time along with the rows, because replaceLater swaps out
    // the whole group.
    replaceLater(m_libraryGroup, {sectionHeader(QStringLiteral("Library"), sidebar), all, recent});
}

void HomeView::updateFolderList() {
    std::vector<FolderListModel::Folder> rows;
    for (const ProjectCollection& folder : m_home.sortedFolders())
        rows.push_back({folder.id, folder.name, m_home.folderCount(folder.id)});
    const bool none = rows.empty();
    m_folderList->setFolders(std::move(rows));
    // With no folders the list is hidden and the drag hint is shown in its place.
    m_folderList->setVisible(!none);
    m_folderHint->setVisible(none);
    // Reapplied after setFolders, which may have replaced the list's rows.
    m_folderList->showSelection(selectedFolderID(m_home.selection()));
}

std::vector<SidebarRow*> HomeView::libraryRows() const { return widgetsOf<SidebarRow>(m_libraryGroup); }

void HomeView::showFolderMenu(const QUuid& folderID, const QPoint& globalPosition, bool byKeyboard) {
    // The folder is looked up again by id, so a folder deleted since the request opens no menu.
    for (const ProjectCollection& folder : m_home.sortedFolders())
        if (folder.id == folderID) {
            QMenu* menu = makeFolderMenu(folder, this);
            // The menu deletes itself when it closes, so nothing here keeps it.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(globalPosition);
            if (byKeyboard)
                menu->setActiveAction(menu->actions().constFirst());
            return;
        }
}

QMenu* HomeView::makeFolderMenu(const ProjectCollection& folder, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Rename…"), this, [this, folder] { m_home.startRenameFolder(folder); });
    menu->addSeparator();
    QAction* remove =
        menu->addAction(QStringLiteral("Delete Folder…"), this, [this, folder] { m_home.requestFolderDelete(folder); });
    remove->setObjectName(QStringLiteral("destructive"));
    return menu;
}

void HomeView::rebuildGrid() {
    m_title->setText(m_home.libraryTitle());
    m_title->setToolTip(m_title->text());
    // The title is updated on every call, while the card list below is compared before anything is
    // rebuilt.
    GridContent content{m_home.visibleEntries(), {}, m_home.sortedFolders(), {}};
    content.folderIDs.reserve(content.entries.size());
    content.recorded.reserve(content.entries.size());
    for (const ProjectStore::Entry& entry : content.entries) {
        content.folderIDs.push_back(m_home.folderOf(entry.project.id));
        content.recorded.push_back(m_home.isBeingRecorded(entry));
    }
    // Cards are rebuilt only when entries, folders, folder ids or recording flags differ.
    // Otherwise the existing cards and scroll position stay.
    if (m_gridContent != content) {
        m_gridContent = std::move(content);
        m_madeCards = 0;
        // A new generation makes any batch still queued for the previous content do nothing.
        ++m_gridGeneration;  // groups of the previous content make nothing
        clearLater(m_grid->layout());
        // The first batch is made at once, and the rest follow in later event-loop turns.
        addCards(kFirstCards);
        scheduleMoreCards();
    }
    showEmptyState();
}

void HomeView::addCards(int count) {
    const GridContent& content = *m_gridContent;
    QLayout* grid = m_grid->layout();
    // end is clamped to the entry count. With 20 entries, 18 made and a count of 10, only two more
    // cards are made.
    const size_t end = std::min(content.entries.size(), m_madeCards + size_t(count));
    for (; m_madeCards < end; ++m_madeCards) {
        const ProjectStore::Entry& entry = content.entries[m_madeCards];
        const QUuid id = entry.project.id;
        // Entries are captured by value, so the actions keep the project as it was listed even
        // after the grid content changes.
        ProjectCard::Actions actions{
            .onOpen = [this, id] { m_model.setRoute(AppRoute::editor(id)); },
            .onRename = [this, entry] { m_home.startRename(entry); },
            .onReveal =
                [this, entry] { revealInFolder(m_desktop, entry.package.directory(), RevealedItem::folder, this); },
            .onMove = [this, id](const std::optional<QUuid>& folderID) { m_home.moveProject(id, folderID); },
            .onDelete = [this, entry] { m_home.requestDelete(entry); },
        };
        auto* card = new ProjectCard(entry, content.folders, content.folderIDs[m_madeCards], std::move(actions),
                                     *m_thumbnails, m_grid);
        card->setBeingRecorded(content.recorded[m_madeCards]);
        grid->addWidget(card);
    }
}

void HomeView::scheduleMoreCards() {
    // Stops once every entry has a card, which ends the chain of timers.
    if (m_madeCards >= m_gridContent->entries.size())
        return;
    // A zero timer runs after the posted events, among them the paint of
    // the cards made so far.
    QTimer::singleShot(0, this, [this, generation = m_gridGeneration] {
        // A batch queued before a rebuild is dropped here.
        if (generation != m_gridGeneration)
            return;
        addCards(kLaterCards);
        scheduleMoreCards();
    });
}

void HomeView::showEmptyState() {
    const bool noCards = m_gridContent->entries.empty();
    // Nothing is claimed while the library is not listed yet: the grid
    // stays empty, with neither the empty state nor its texts (which
    // assistive tools would read).
    const std::optional<HomeEmptyState> empty = noCards ? m_home.emptyState() : std::nullopt;
    // With no cards the grid is hidden even while the library is unlisted, when neither part
    // shows.
    m_grid->setVisible(!noCards);
    m_emptyState->setVisible(empty.has_value());
    if (!empty) {
        m_emptySymbol->clear();
        m_emptyTitle->clear();
        m_emptyMessage->clear();
        return;
    }
    m_emptySymbol->setPixmap(symbolPixmap(empty->symbol, 34, RendivoPalette::tertiaryText(this), this));
    m_emptyTitle->setText(empty->title);
    m_emptyMessage->setText(empty->message.value_or(QString()));
    // The message label is hidden when there is no message, so it takes no space.
    m_emptyMessage->setVisible(empty->message.has_value());
}

std::vector<ProjectCard*> HomeView::cards() const { return widgetsOf<ProjectCard>(m_grid->layout()); }

void HomeView::syncDialogs() {
    // Each helper compares its own window with the model, so this runs on every dialogsChanged
    // whatever changed.
    syncSheet();
    syncConfirmation();
    syncRefusal();
}

void HomeView::syncRefusal() {
    if (m_refusalAlert) {
        // An alert already open stays until the model's refusal is cleared. A new refusal
        // meanwhile does not update its text.
        if (!m_home.refusal()) {
            m_refusalAlert->hide();
            m_refusalAlert->deleteLater();
            m_refusalAlert = nullptr;
        }
        return;
    }
    if (!m_home.refusal())
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, HomeModel::refusalTitle(), *m_home.refusal(),
                                  QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("refusal"));
    alert->setAccessibleName(HomeModel::refusalTitle());
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // Closing the alert clears the model's refusal, and the dialogsChanged that follows deletes it
    // here.
    connect(alert, &QMessageBox::finished, this, [this] { m_home.dismissRefusal(); });
    m_refusalAlert = alert;
    alert->open();
}

void HomeView::syncSheet() {
    // "project" for a project rename, the sheet's identity for a folder sheet, and empty when no
    // sheet is wanted.
    QString identity;
    if (m_home.renaming())
        identity = QStringLiteral("project");
    else if (m_home.folderSheet())
        identity = m_home.folderSheet()->identity();
    // The same identity keeps the open sheet, so typed text and focus survive unrelated dialog
    // changes.
    if (m_sheet && identity == m_sheetIdentity)
        return;
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    m_sheetIdentity = identity;
    if (identity.isEmpty())
        return;
    m_sheet = new RenameSheet(m_home.renameText(), this);
    // Fixed when the sheet is made, so its buttons keep driving the project or folder calls it
    // opened for.
    const bool project = m_home.renaming().has_value();
    connect(m_sheet, &RenameSheet::nameEdited, this, [this](const QString& text) { m_home.setRenameText(text); });
    connect(m_sheet, &RenameSheet::saveRequested, this, [this, project] {
        if (project)
            m_home.saveRename();
        else
            m_home.saveFolderSheet();
    });
    connect(m_sheet, &RenameSheet::cancelRequested, this, [this, project] {
        if (project)
            m_home.cancelRename();
        else
            m_home.cancelFolderSheet();
    });
    m_sheet->open();
}

void HomeView::syncConfirmation() {
    const bool wanted = m_home.pendingDelete() || m_home.pendingFolderDelete();
    if (m_confirmation) {
        if (!wanted) {
            m_confirmation->hide();
            m_confirmation->deleteLater();
            m_confirmation = nullptr;
        }
        return;
    }
    if (!wanted)
        return;
    // A pending project delete takes precedence when both kinds are pending.
    const bool project = m_home.pendingDelete().has_value();
    const QString title = project ? HomeModel::deleteTitle(m_home.pendingDelete()->project.name)
                                  : HomeModel::folderDeleteTitle(m_home.pendingFolderDelete()->name);
    // The title serves as both the window title and the main text.
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("confirmation"));
    box->setInformativeText(project ? HomeModel::deleteMessage() : HomeModel::folderDeleteMessage());
    QPushButton* confirm =
        box->addButton(project ? QStringLiteral("Move to Trash") : QStringLiteral("Delete Folder"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape deletes
    // anything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, confirm, project] {
        // Only a click on the destructive button confirms. Escape or closing the window counts as
        // cancel.
        const bool confirmed = box->clickedButton() == confirm;
        if (project)
            confirmed ? m_home.confirmDelete() : m_home.cancelDelete();
        else
            confirmed ? m_home.confirmFolderDelete() : m_home.cancelFolderDelete();
    });
    m_confirmation = box;
    box->open();
}

void HomeView::showImages() {
    if (m_imageSheet) {
        // A second request brings the open sheet forward instead of making another one.
        m_imageSheet->raise();
        return;
    }
    m_imageSheet = new ImageLibrarySheet(m_model.assets(), m_desktop, {}, this);
    connect(m_imageSheet, &ImageLibrarySheet::closeRequested, this, [this] {
        // Checked because a close request can arrive after the pointer has already been cleared.
        if (m_imageSheet) {
            m_imageSheet->hide();
            m_imageSheet->deleteLater();
            m_imageSheet = nullptr;
        }
    });
    // The assets are reloaded before the sheet opens, so it lists the current images.
    m_model.assets().reload();
    m_imageSheet->open();
}

}  // namespace rendivo

#include "moc_HomeView.cpp"
