/*
 * A flat list model over a vector of Folder rows. It serves the name as display, tooltip and
 * accessible text, and the id and count under custom roles. setFolders chooses between an in-place
 * update and a reset by comparing ids in order.
 */
#include "app/FolderListModel.h"

#include <algorithm>

namespace rendivo {

bool FolderListModel::setFolders(std::vector<Folder> folders) {
    // std::equal over both ranges also compares lengths: [A,B] to [A,B] with B renamed updates row
    // 1 only and answers false, while [A,B] to [B,A] or to [A,B,C] resets and answers true.
    const bool sameFolders = std::equal(m_folders.begin(), m_folders.end(), folders.begin(), folders.end(),
                                        [](const Folder& a, const Folder& b) { return a.id == b.id; });
    if (!sameFolders) {
        beginResetModel();
        m_folders = std::move(folders);
        endResetModel();
        return true;
    }
    for (size_t row = 0; row < folders.size(); ++row) {
        if (m_folders[row] == folders[row])
            continue;
        m_folders[row] = std::move(folders[row]);
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed);
    }
    return false;
}

int FolderListModel::rowOf(const QUuid& folderID) const {
    const auto found = std::find_if(m_folders.begin(), m_folders.end(),
                                     [&](const Folder& folder) { return folder.id == folderID; });
    return found == m_folders.end() ? -1 : int(found - m_folders.begin());
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_folders.size());
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Folder& folder = m_folders[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:  // a long name is cut in its row
    case Qt::AccessibleTextRole: return folder.name;
    case FolderIDRole: return folder.id;
    // An absent count gives an invalid QVariant, which the row delegate tests with isValid instead
    // of showing 0.
    case CountRole: return folder.count ? QVariant(*folder.count) : QVariant();
    default: return {};
    }
}

QHash<int, QByteArray> FolderListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names[FolderIDRole] = "folderID";
    names[CountRole] = "count";
    return names;
}

}  // namespace rendivo

#include "moc_FolderListModel.cpp"
