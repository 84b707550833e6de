/*
 * Shows FolderListModel rows through a private delegate that paints them as sidebar rows with a
 * focus ring. It keeps the list's selection in step with the selection the screen owns, held in
 * m_shownSelection. Selection changes made in code run with m_syncing set, so selectionChanged
 * reports only a person's choice. Drags are screened by takesDropsOf and handed to the stored drop
 * action.
 */
#include "app/FolderListView.h"

#include "app/RendivoPalette.h"
#include "app/SidebarRow.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace rendivo {

namespace {

// The gap between two rows, as between the Library group's rows.
constexpr int kRowGap = 2;
constexpr double kFocusRingWidth = 1.5;

// A folder row drawn as the sidebar's own rows are, with a ring on the
// keyboard's current row while the list has the focus.
class FolderRowDelegate : public QAbstractItemDelegate {
public:
    // Holds a reference to the view's m_dragging flag, so hover highlighting is dropped while a
    // drag is over the list.
    FolderRowDelegate(const bool& dragging, QObject* parent) : QAbstractItemDelegate(parent), m_dragging(dragging) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget& view = *option.widget;
        const QVariant count = index.data(FolderListModel::CountRole);
        const SidebarRow::Look look{
            .title = index.data(Qt::DisplayRole).toString(),
            .symbol = QStringLiteral("folder"),
            .count = count.isValid() ? std::optional<int>(count.toInt()) : std::nullopt,
            .selected = bool(option.state & QStyle::State_Selected),
            .hovering = bool(option.state & QStyle::State_MouseOver) && !m_dragging,
        };
        // The box leaves kRowGap pixels empty below each row; sizeHint adds them back to the row
        // height.
        const QRectF box = QRectF(option.rect).adjusted(0, 0, 0, -kRowGap);
        SidebarRow::paint(*painter, box, look, view);
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(RendivoPalette::accent(&view), kFocusRingWidth));
            painter->setBrush(Qt::NoBrush);
            // A pen is stroked centred on its path, so insetting by half the ring width keeps the
            // whole stroke inside the row box.
            const double inset = kFocusRingWidth / 2;
            painter->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 6, 6);
            painter->restore();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {0, SidebarRow::rowHeight(*option.widget) + kRowGap};
    }

private:
    const bool& m_dragging;
};

// A drop is considered only when an action is set and the drag carries text.
bool takesDropsOf(const FolderListView::DropAction& action, const QMimeData* data) {
    return action && data && data->hasText();
}

}  // namespace

FolderListView::FolderListView(QWidget* parent) : QListView(parent), m_folders(new FolderListModel(this)) {
    setObjectName(QStringLiteral("folderList"));
    setAccessibleName(QStringLiteral("Folders"));
    // The sidebar's font, as its other rows have, not the item views' own.
    if (parent)
        setFont(parent->font());
    setModel(m_folders);
    setItemDelegate(new FolderRowDelegate(m_dragging, this));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void FolderListView::setFolders(std::vector<FolderListModel::Folder> folders) {
    // Whether the shown selection was a listed row, and the scroll position, are both taken before
    // the model changes.
    const bool selectionWasListed = m_shownSelection && m_folders->rowOf(*m_shownSelection) >= 0;
    const int scrolled = verticalScrollBar()->value();
    bool reset = false;
    {
        // m_syncing keeps selectionChanged from reporting the selection changes the model update
        // causes as a choice.
        const QScopedValueRollback syncing(m_syncing, true);
        reset = m_folders->setFolders(std::move(folders));
    }
    if (!reset)
        return;
    // A folder made or deleted elsewhere in the list leaves the list where
    // the person had scrolled it.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scrolled);
    const QModelIndex selected = m_shownSelection ? indexOf(*m_shownSelection) : QModelIndex();
    const QScopedValueRollback syncing(m_syncing, true);
    if (!selected.isValid())
        return;
    selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
    // Scrolls only when the selection had not been listed, such as a folder the screen selected
    // before it appeared.
    if (!selectionWasListed)
        scrollTo(selected);
}

void FolderListView::showSelection(const std::optional<QUuid>& folderID) {
    // changed is taken before storing, so repeating the same id reselects its row without
    // scrolling back to it.
    const bool changed = folderID != m_shownSelection;
    m_shownSelection = folderID;
    const QModelIndex index = folderID ? indexOf(*folderID) : QModelIndex();
    const QScopedValueRollback syncing(m_syncing, true);
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    // Set only when not already selected and current, avoiding a redundant selection change.
    if (!selectionModel()->isSelected(index) || currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (changed)
        scrollTo(index);
}

QModelIndex FolderListView::indexOf(const QUuid& folderID) const {
    const int row = m_folders->rowOf(folderID);
    return row < 0 ? QModelIndex() : m_folders->index(row);
}

void FolderListView::setDropAction(DropAction action) { m_dropAction = std::move(action); }

QSize FolderListView::sizeHint() const {
    // A few rows: the sidebar gives the list whatever height is left.
    const int rows = std::clamp(m_folders->rowCount(), 1, 6);
    return {180, rows * (SidebarRow::rowHeight(*this) + kRowGap)};
}

QSize FolderListView::minimumSizeHint() const { return {0, SidebarRow::rowHeight(*this) + kRowGap}; }

void FolderListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // Changes made by setFolders, showSelection or the queued reselection below are not a choice.
    if (m_syncing)
        return;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    if (!rows.isEmpty()) {
        // Under single selection the first selected index is the chosen row; it becomes the shown
        // selection before folderChosen is emitted.
        m_shownSelection = rows.front().data(FolderListModel::FolderIDRole).toUuid();
        emit folderChosen(*m_shownSelection);
        return;
    }
    // A click beside the rows, or on the selected row with Ctrl, deselects
    // nothing on the screen: the row shows the selection again once the
    // click is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QModelIndex index = m_shownSelection ? indexOf(*m_shownSelection) : QModelIndex();
            const QScopedValueRollback syncing(m_syncing, true);
            if (index.isValid())
                selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        },
        Qt::QueuedConnection);
}

void FolderListView::contextMenuEvent(QContextMenuEvent* event) {
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // The keyboard menu belongs to the current row, a mouse menu to the row under the pointer;
    // with no row, the event is ignored for the parent.
    const QModelIndex index = keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) {
        event->ignore();
        return;
    }
    const QRect row = visualRect(index);
    // At the row's bottom, one row height in from its left: left 0, top 40 and height 30 give (30,
    // 69).
    const QPoint at = keyboard ? QPoint(row.left() + row.height(), row.bottom()) : event->pos();
    emit menuRequested(index.data(FolderListModel::FolderIDRole).toUuid(), viewport()->mapToGlobal(at));
    event->accept();
}

QUuid FolderListView::folderAt(const QPoint& position) const {
    return indexAt(position).data(FolderListModel::FolderIDRole).toUuid();
}

void FolderListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!takesDropsOf(m_dropAction, event->mimeData())) {
        event->ignore();
        return;
    }
    // DraggingState lets the base dragMoveEvent auto-scroll near the edges; m_dragging hides hover
    // highlights.
    m_dragging = true;
    setState(QAbstractItemView::DraggingState);
    event->acceptProposedAction();
}

void FolderListView::dragMoveEvent(QDragMoveEvent* event) {
    // The list's own handling scrolls it while the drag is held near an edge.
    QListView::dragMoveEvent(event);
    // The base call may accept or ignore; this decides last, accepting only over a folder row.
    if (takesDropsOf(m_dropAction, event->mimeData()) && !folderAt(event->position().toPoint()).isNull())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FolderListView::dragLeaveEvent(QDragLeaveEvent* event) {
    QListView::dragLeaveEvent(event);
    endDrag();
}

void FolderListView::dropEvent(QDropEvent* event) {
    // Drag state ends before the action runs, whatever the action answers.
    endDrag();
    const QUuid folderID = folderAt(event->position().toPoint());
    if (takesDropsOf(m_dropAction, event->mimeData()) && !folderID.isNull() &&
        m_dropAction(droppedTexts(event->mimeData()), folderID))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FolderListView::endDrag() {
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    m_dragging = false;
    viewport()->update();
}

}  // namespace rendivo

#include "moc_FolderListView.cpp"
