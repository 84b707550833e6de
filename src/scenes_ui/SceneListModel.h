#pragma once

#include "scenes/SceneSetupModel.h"

#include <QAbstractListModel>

#include <vector>

namespace rendivo {

// The setup sheet's scene list as an item model: one SceneRow per scene, in
// list order, read from the setup model after each of its writes. It holds
// no rules of its own: a move or a drop of its rows becomes the setup
// model's `move`. Its drags carry only its own type, so rows are reordered
// within the list and nothing else can be dropped on it. GUI thread.
class SceneListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RowRole = Qt::UserRole + 1,  // the SceneRow
        IdRole,                      // the scene's id as a QUuid
    };

    static QString mimeType();

    explicit SceneListModel(SceneSetupModel& setup, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const SceneRow& row(int position) const { return m_rows.at(std::size_t(position)); }
    // The position of the scene with `id`; -1 when it is not in the list.
    int positionOf(const QUuid& id) const;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    void reload();
    // The positions a drag of this model carries, in list order.
    static std::vector<std::ptrdiff_t> draggedPositions(const QMimeData* data);

    SceneSetupModel& m_setup;
    std::vector<SceneRow> m_rows;
    bool m_moving = false;
};

}  // namespace rendivo
