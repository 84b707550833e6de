/*
 * A flat list model over the rows that SceneSetupModel provides. It keeps a copy of those rows,
 * serves the name, an accessible description and the row itself by role, and turns drags into move
 * calls on the setup. A drag carries the sorted row positions as qint32 values under a private
 * MIME type; a drop decodes them and moves them to the gap. moveRows moves a single row inside
 * begin/endMoveRows, and m_moving makes reload ignore scenesChanged during that call. reload tells
 * an edit (same ids, same order: dataChanged) from a structural change (model reset).
 */
#include "scenes_ui/SceneListModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

namespace rendivo {

QString SceneListModel::mimeType() { return QStringLiteral("application/x-rendivo-scene-positions"); }

SceneListModel::SceneListModel(SceneSetupModel& setup, QObject* parent)
    : QAbstractListModel(parent), m_setup(setup), m_rows(setup.rows()) {
    connect(&m_setup, &SceneSetupModel::scenesChanged, this, &SceneListModel::reload);
}

int SceneListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SceneListModel::data(const QModelIndex& index, int role) const {
    // Invalid or out-of-range indexes answer an empty QVariant.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const SceneRow& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return row.scene.name;
    case Qt::AccessibleDescriptionRole: {
        // What the row draws as badges and symbols, for a screen reader.
        QStringList parts{QStringLiteral("Scene %1").arg(row.number), sceneSummary(row.scene)};
        if (row.scene.hotkey)
            parts << row.scene.hotkey->displayString(m_setup.keyNamer());
        if (row.unavailable)
            parts << QStringLiteral("Source not open");
        if (row.conflict)
            parts << *row.conflict;
        return parts.join(QStringLiteral(", "));
    }
    case RowRole: return QVariant::fromValue(row);
    case IdRole: return QVariant::fromValue(row.scene.id);
    default: return {};
    }
}

Qt::ItemFlags SceneListModel::flags(const QModelIndex& index) const {
    // The root index accepts drops, so a drop between rows or on empty space reaches dropMimeData.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

int SceneListModel::positionOf(const QUuid& id) const {
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const SceneRow& row) { return row.scene.id == id; });
    // -1 when no row has the id.
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

Qt::DropActions SceneListModel::supportedDragActions() const { return Qt::MoveAction; }
Qt::DropActions SceneListModel::supportedDropActions() const { return Qt::MoveAction; }
QStringList SceneListModel::mimeTypes() const { return {mimeType()}; }

// Invalid indexes are skipped and positions are sorted whatever order the selection gives.
// Example: rows 3 and 0 are written as 0, then 3.
QMimeData* SceneListModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    std::vector<int> positions;
    for (const QModelIndex& index : indexes)
        if (index.isValid())
            positions.push_back(index.row());
    std::sort(positions.begin(), positions.end());
    for (int position : positions)
        stream << qint32(position);
    auto* data = new QMimeData;
    data->setData(mimeType(), encoded);
    return data;
}

// A missing data object or the wrong format gives an empty list. Reading stops at the end or at
// the first failed read. Example: 6 bytes give one position, because the second read runs past the
// end and is dropped.
std::vector<std::ptrdiff_t> SceneListModel::draggedPositions(const QMimeData* data) {
    std::vector<std::ptrdiff_t> positions;
    if (!data || !data->hasFormat(mimeType()))
        return positions;
    QDataStream stream(data->data(mimeType()));
    while (!stream.atEnd()) {
        qint32 position = -1;
        stream >> position;
        if (stream.status() != QDataStream::Ok)
            break;
        positions.push_back(position);
    }
    return positions;
}

bool SceneListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                     const QModelIndex& parent) const {
    // Only moves at top level carrying this model's MIME type are accepted; the target row and
    // column do not matter.
    return action == Qt::MoveAction && !parent.isValid() && data && data->hasFormat(mimeType());
}

bool SceneListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const std::vector<std::ptrdiff_t> positions = draggedPositions(data);
    if (positions.empty())
        return false;
    // Dropped below the last row (or on the empty space) means after it.
    const int gap = row < 0 ? rowCount() : row;
    m_setup.move(positions, gap);
    // A moving drag ends with the view asking to remove the dragged rows;
    // this model removes no rows (the base refuses), so the move stands.
    return true;
}

bool SceneListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                              const QModelIndex& destinationParent, int destinationChild) {
    // Rejects child parents, empty counts and out-of-range rows. A destination equal to the row
    // count means after the last row.
    const int rows = rowCount();
    if (sourceParent.isValid() || destinationParent.isValid() || count < 1 || sourceRow < 0 ||
        sourceRow >= rows || destinationChild < 0 || destinationChild > rows)
        return false;
    // Example: row 2 to 2 or 3 would leave it where it is, so nothing moves.
    if (destinationChild == sourceRow || destinationChild == sourceRow + 1)
        return false;
    // One row at a time, the first of the set, as the list rules move it.
    if (!beginMoveRows({}, sourceRow, sourceRow, {}, destinationChild))
        return false;
    // Any scenesChanged the setup emits during move is ignored by reload, so no model reset
    // happens inside begin/endMoveRows.
    m_moving = true;
    m_setup.move({sourceRow}, destinationChild);
    m_moving = false;
    // The rows are taken again before endMoveRows, so views see the new order when the move
    // completes.
    m_rows = m_setup.rows();
    endMoveRows();
    return true;
}

void SceneListModel::reload() {
    if (m_moving)
        return;
    std::vector<SceneRow> rows = m_setup.rows();
    // The ids are compared pairwise in order. Any reorder, insertion or removal fails this check
    // and leads to a reset.
    const bool sameScenes =
        rows.size() == m_rows.size() && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                                   [](const SceneRow& a, const SceneRow& b) {
                                                       return a.scene.id == b.scene.id;
                                                   });
    if (sameScenes) {
        // An edit of a scene: the rows stay, so the selection and the
        // keyboard position do too.
        m_rows = std::move(rows);
        if (!m_rows.empty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // A reset drops the views' selection and current index; it is used only when the set or order
    // of scenes changed.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

}  // namespace rendivo

#include "moc_SceneListModel.cpp"
