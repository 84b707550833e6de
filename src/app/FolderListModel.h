#pragma once

#include <QAbstractListModel>
#include <QUuid>

#include <optional>
#include <vector>

namespace rendivo {

// The folders of the home screen's sidebar as a list, in the order shown:
// a thin adapter over rows the screen derives from the library (name,
// project count). GUI thread.
class FolderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { FolderIDRole = Qt::UserRole + 1, CountRole };

    struct Folder {
        QUuid id;
        QString name;
        std::optional<int> count;  // absent while the library is not listed
        bool operator==(const Folder&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    const std::vector<Folder>& folders() const { return m_folders; }
    // The same folders in the same order change their rows in place, so that
    // a view keeps its scroll position and current row when a count or a
    // name changes; any other change resets the model. Answers whether it
    // was reset.
    bool setFolders(std::vector<Folder> folders);
    // -1 when the folder is not listed.
    int rowOf(const QUuid& folderID) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Folder> m_folders;
};

}  // namespace rendivo
