/*
 * Builds the modal scene setup dialog. It has a header, the scene list with its add, starter-set
 * and delete bar, a detail stack that shows either an empty-state page or a single scene editor,
 * and a footer with Done. The sheet owns the SceneSetupModel: the list model, the buttons, the row
 * menu and the editor all write into it. The model's scenesChanged and selectedIDChanged signals
 * drive refresh and refreshDetail, which push the model's selection back into the view and update
 * the buttons, the footer and the detail. m_syncingSelection breaks the loop between the view's
 * selection and the model's.
 */
#include "scenes_ui/SceneSetupSheet.h"

#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "scenes/SceneEditorModel.h"
#include "scenes/SceneSetupModel.h"
#include "scenes_ui/SceneEditorView.h"
#include "scenes_ui/SceneListModel.h"
#include "scenes_ui/SceneRowDelegate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// The line is one pixel thick and painted in the hairline colour through its Window role, which is
// why it fills its own background.
QWidget* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("divider"));
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, RendivoPalette::hairline(parent));
    line->setPalette(palette);
    return line;
}

QLabel* styledLabel(const QString& name, const QString& text, RendivoTextStyle style, RendivoPalette::Name color,
                    QWidget* parent, std::optional<QFont::Weight> weight = std::nullopt) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(rendivoFont(style, QApplication::font(), weight));
    RendivoPalette::setTextColor(label, RendivoPalette::color(color, parent));
    return label;
}

RendivoButton* barButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new RendivoButton(text, RendivoButtonStyle::Role::tertiary, RendivoButtonStyle::Size::regular,
                                     parent);
    button->setObjectName(name);
    // Without auto-default, a bar button that has focus does not become the default button, so
    // Enter still goes to Done.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

SceneSetupSheet::SceneSetupSheet(const SceneSetupRequest& request, HotKey::LayoutKeyName keyNamer,
                                 DesktopServices& desktop, QWidget* parent)
    : QDialog(parent),
      m_setup(std::make_unique<SceneSetupModel>(request.scenes, request.windows, request.displays, request.bindings,
                                                keyNamer)),
      m_keyNamer(std::move(keyNamer)),
      m_desktop(desktop) {
    setObjectName(QStringLiteral("sceneSetupSheet"));
    setWindowTitle(QStringLiteral("Scenes"));
    // Window modality blocks only the parent window chain, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    QPalette tinted = palette();
    tinted.setColor(QPalette::Window, RendivoPalette::background(this));
    RendivoPalette::applyAccentTint(tinted);
    setPalette(tinted);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(Qt::Horizontal, this));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildListColumn());
    body->addWidget(divider(Qt::Vertical, this));
    m_detail = new QStackedWidget(this);
    m_detail->setObjectName(QStringLiteral("sceneDetail"));
    m_detail->addWidget(buildEmptyState());
    body->addWidget(m_detail, 1);
    column->addLayout(body, 1);
    column->addWidget(divider(Qt::Horizontal, this));
    column->addWidget(buildFooter());

    // The connections are made before selectFirstScene, so a selection change it emits already
    // reaches a fully built sheet. refresh then runs once either way.
    connect(m_setup.get(), &SceneSetupModel::scenesChanged, this, &SceneSetupSheet::refresh);
    connect(m_setup.get(), &SceneSetupModel::selectedIDChanged, this, [this] {
        syncSelection();
        refreshDetail();
        // Whether delete can be used depends on the selection, so it is updated here as well as in
        // refresh.
        m_delete->setVisible(m_setup->canDeleteSelected());
    });
    m_setup->selectFirstScene();
    refresh();
}

SceneSetupSheet::~SceneSetupSheet() {
    // The list and the editor call into the setup model; they go first.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

SceneSetupSheetFactory SceneSetupSheet::factory(DesktopServices& desktop, HotKey::LayoutKeyName keyNamer) {
    // desktop is captured by reference, so the factory must not outlive it; keyNamer is copied
    // into the closure.
    return [&desktop, keyNamer](const SceneSetupRequest& request, QWidget* parent) -> QDialog* {
        return new SceneSetupSheet(request, keyNamer, desktop, parent);
    };
}

QWidget* SceneSetupSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 12);
    row->setSpacing(0);
    row->addWidget(styledLabel(QStringLiteral("sheetTitle"), QStringLiteral("Scenes"), RendivoTextStyle::title3,
                               RendivoPalette::Name::primaryText, header, QFont::DemiBold));
    row->addStretch(1);
    row->addWidget(styledLabel(QStringLiteral("sheetNote"),
                               QStringLiteral("Set up your presentation once. Switch views while you record."),
                               RendivoTextStyle::caption, RendivoPalette::Name::secondaryText, header));
    return header;
}

QWidget* SceneSetupSheet::buildListColumn() {
    auto* listColumn = new QWidget(this);
    listColumn->setObjectName(QStringLiteral("sceneListColumn"));
    listColumn->setFixedWidth(kListWidth);
    auto* column = new QVBoxLayout(listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_rows = new SceneListModel(*m_setup, this);
    m_list = new QListView(listColumn);
    m_list->setObjectName(QStringLiteral("sceneList"));
    m_list->setAccessibleName(QStringLiteral("Scenes"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new SceneRowDelegate(m_keyNamer, m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows move only within the list: the model's drags carry a type of
    // its own, which is all it accepts. Not InternalMove, which takes a
    // drop only while this view runs the drag itself; this way a drop that
    // another path delivers (an assistive tool, a test) moves rows too.
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(true);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    // With overwrite mode off, drops land between rows as moves rather than onto a row.
    m_list->setDragDropOverwriteMode(false);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &SceneSetupSheet::showRowMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SceneSetupSheet::selectionMoved);
    column->addWidget(m_list, 1);
    column->addWidget(divider(Qt::Horizontal, listColumn));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(kBarSpacing, kBarSpacing, kBarSpacing, kBarSpacing);
    bar->setSpacing(kBarSpacing);
    m_add = barButton(QStringLiteral("addScene"), QStringLiteral("Add Scene"), listColumn);
    m_add->setSymbol(QStringLiteral("plus"));
    // The add button writes straight into the model; the scenesChanged that follows updates the
    // sheet.
    connect(m_add, &QPushButton::clicked, m_setup.get(), &SceneSetupModel::addNewScene);
    bar->addWidget(m_add);
    m_starterSet = barButton(QStringLiteral("useStarterSet"), QStringLiteral("Use Starter Set"), listColumn);
    connect(m_starterSet, &QPushButton::clicked, m_setup.get(), &SceneSetupModel::useStarterSet);
    bar->addWidget(m_starterSet);
    bar->addStretch(1);
    m_delete = barButton(QStringLiteral("deleteScene"), QString(), listColumn);
    m_delete->setSymbol(QStringLiteral("minus"));
    m_delete->setToolTip(QStringLiteral("Delete scene"));
    m_delete->setAccessibleName(QStringLiteral("Delete scene"));
    // Delete acts on the model's selected id, not on the view's current index, and does nothing
    // when no scene is selected.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUuid> id = m_setup->selectedID())
            m_setup->deleteScene(*id);
    });
    bar->addWidget(m_delete);
    column->addLayout(bar);
    return listColumn;
}

QWidget* SceneSetupSheet::buildEmptyState() {
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(m_empty);
    column->setContentsMargins(kEmptyInset, kEmptyInset, kEmptyInset, kEmptyInset);
    column->setSpacing(kEmptySpacing);
    column->addStretch(1);
    auto* symbol = new QLabel(m_empty);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    symbol->setPixmap(RendivoSymbols::pixmap(QStringLiteral("rectangle.3.group"), kEmptySymbolSide,
                                             RendivoPalette::tertiaryText(this), devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_emptyTitle = styledLabel(QStringLiteral("emptyTitle"), QString(), RendivoTextStyle::headline,
                               RendivoPalette::Name::primaryText, m_empty);
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyText = styledLabel(QStringLiteral("emptyText"), QString(), RendivoTextStyle::callout,
                              RendivoPalette::Name::secondaryText, m_empty);
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setFixedWidth(kEmptyTextMaxWidth);
    column->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QWidget* SceneSetupSheet::buildFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(0);
    m_footer = styledLabel(QStringLiteral("sheetFooter"), QString(), RendivoTextStyle::caption,
                           RendivoPalette::Name::tertiaryText, footer);
    row->addWidget(m_footer);
    row->addStretch(1);
    m_done = new RendivoButton(QStringLiteral("Done"), RendivoButtonStyle::Role::primary,
                               RendivoButtonStyle::Size::regular, footer);
    m_done->setObjectName(QStringLiteral("done"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(m_done);
    return footer;
}

QMenu* SceneSetupSheet::makeRowMenu(const QUuid& id, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sceneRowMenu"));
    QAction* duplicate = menu->addAction(QStringLiteral("Duplicate"));
    duplicate->setObjectName(QStringLiteral("duplicateScene"));
    // Only Duplicate depends on a model check; Delete is always enabled.
    duplicate->setEnabled(m_setup->canDuplicate());
    // The id is captured when the menu is built, so the action works on the right-clicked row even
    // when another row is selected. Using m_setup as the context ties the connection to the
    // model's lifetime.
    connect(duplicate, &QAction::triggered, m_setup.get(), [this, id] { m_setup->duplicate(id); });
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("deleteSceneAction"));
    connect(remove, &QAction::triggered, m_setup.get(), [this, id] { m_setup->deleteScene(id); });
    return menu;
}

void SceneSetupSheet::showRowMenu(const QPoint& pos) {
    const QModelIndex index = m_list->indexAt(pos);
    // A right-click on empty space below the rows shows no menu.
    if (!index.isValid())
        return;
    QMenu* menu = makeRowMenu(index.data(SceneListModel::IdRole).value<QUuid>(), this);
    // The menu frees itself once it closes, so repeated right-clicks do not pile up menus under
    // the sheet.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

void SceneSetupSheet::syncSelection() {
    // While this is set, the selectionChanged that the calls below emit is ignored by
    // selectionMoved, so it does not write the same selection back into the model.
    m_syncingSelection = true;
    const std::optional<QUuid> id = m_setup->selectedID();
    // The position is -1 when nothing is selected or the id is not in the list; either way the
    // view's selection is cleared.
    const int position = id ? m_rows->positionOf(*id) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    if (position < 0) {
        selection->clearSelection();
    } else {
        const QModelIndex index = m_rows->index(position);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    }
    m_syncingSelection = false;
}

void SceneSetupSheet::selectionMoved() {
    if (m_syncingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // The view allows a single selection, so front is the one selected row; an empty selection
    // clears the model's selection.
    m_setup->select(selected.isEmpty() ? std::nullopt
                                       : std::optional(selected.front().data(SceneListModel::IdRole).value<QUuid>()));
}

void SceneSetupSheet::refresh() {
    // Every write to the setup model ends here, and all shown state is recomputed from the model's
    // answers.
    syncSelection();
    m_add->setEnabled(m_setup->canAdd());
    m_starterSet->setVisible(m_setup->canUseStarterSet());
    m_delete->setVisible(m_setup->canDeleteSelected());
    m_footer->setText(m_setup->footerText());
    refreshDetail();
}

void SceneSetupSheet::refreshDetail() {
    const std::optional<RecordingScene> scene = m_setup->selectedScene();
    if (!scene) {
        // The empty page says "No scenes yet" when the list is empty and "Select a scene" when
        // scenes exist but none is selected.
        const bool none = m_setup->scenes().empty();
        m_emptyTitle->setText(none ? QStringLiteral("No scenes yet") : QStringLiteral("Select a scene"));
        m_emptyText->setText(
            none ? QStringLiteral("Add a scene or start from the starter set: Screen, Screen + Camera, Whiteboard, "
                                  "Camera.")
                 : QStringLiteral("Each scene remembers a source, the camera layout, the whiteboard and how the "
                                  "mouse behaves."));
        // A centred label is given the height of its lines at the column's
        // width, not at its own narrower one; say how tall it is.
        m_emptyText->setMinimumHeight(m_emptyText->heightForWidth(kEmptyTextMaxWidth));
        m_detail->setCurrentWidget(m_empty);
        return;
    }
    // One editor serves the sheet's whole life. It is built on the first selected scene with a
    // callback that stores each edit back through m_setup.
    if (!m_editor) {
        auto model = std::make_unique<SceneEditorModel>(
            *scene, m_setup->scenes(), m_setup->windows(), m_setup->displays(), m_setup->bindings(),
            [this](const RecordingScene& edited) { m_setup->store(edited); }, m_keyNamer);
        m_editor = new SceneEditorView(std::move(model), m_desktop, m_detail);
        m_detail->addWidget(m_editor);
    } else {
        // A reused editor first gets the current scene list, then the newly selected scene.
        m_editor->model().setScenes(m_setup->scenes());
        m_editor->sceneDidChange(*scene);
    }
    m_detail->setCurrentWidget(m_editor);
}

}  // namespace rendivo

#include "moc_SceneSetupSheet.cpp"
