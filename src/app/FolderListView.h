#pragma once

#include "app/FolderListModel.h"

#include <QListView>

#include <functional>

namespace rendivo {

// The folder rows of the home screen's sidebar: a scrolled list that shows
// every folder at a row's own height whatever their number, with a scroll
// bar once they overflow. The wheel scrolls it; the arrow keys, Page Up and
// Down, Home and End move the selection through it. It reports a folder
// chosen by click or key and asks for a row's context menu; the screen
// decides the selection, which the list shows and scrolls into view. A row
// given a drop action takes dropped text (each line one item), and a drag
// held near the list's top or bottom edge scrolls it; nothing is
// highlighted under a drag. GUI thread.
class FolderListView : public QListView {
    Q_OBJECT
public:
    // Answers whether the drop was taken.
    using DropAction = std::function<bool(const QStringList& texts, const QUuid& folderID)>;

    explicit FolderListView(QWidget* parent = nullptr);

    const FolderListModel& folders() const { return *m_folders; }
    void setFolders(std::vector<FolderListModel::Folder> folders);
    // Selects the folder's row and scrolls it into view, or clears the
    // selection; emits nothing.
    void showSelection(const std::optional<QUuid>& folderID);
    QModelIndex indexOf(const QUuid& folderID) const;
    void setDropAction(DropAction action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void folderChosen(const QUuid& folderID);
    void menuRequested(const QUuid& folderID, const QPoint& globalPosition);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QUuid folderAt(const QPoint& position) const;
    void endDrag();

    FolderListModel* m_folders = nullptr;
    DropAction m_dropAction;
    std::optional<QUuid> m_shownSelection;
    bool m_syncing = false;
    bool m_dragging = false;
};

}  // namespace rendivo
