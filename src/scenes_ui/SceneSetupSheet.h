#pragma once

#include "recording_ui/SceneSetupSheetFactory.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListView;
class QMenu;
class QStackedWidget;

namespace rendivo {

class DesktopServices;
class RendivoButton;
class SceneEditorView;
class SceneListModel;
class SceneSetupModel;

// The sheet in which the presenter prepares a take's scenes: the numbered
// list with adding, duplicating, deleting, reordering and the starter set
// on the left, the editor of the selected scene on the right. Every change
// goes straight into the bound list; there is no cancel, and "Done" (or the
// window's close) only closes the sheet. One editor stays while the
// selection moves and is handed each newly selected scene. The desktop
// services must outlive the sheet. GUI thread.
class SceneSetupSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 480;
    static constexpr int kListWidth = 250;
    static constexpr int kBarSpacing = 8;
    static constexpr int kEmptySpacing = 10;
    static constexpr int kEmptyInset = 30;
    static constexpr int kEmptySymbolSide = 28;
    static constexpr int kEmptyTextMaxWidth = 320;

    SceneSetupSheet(const SceneSetupRequest& request, HotKey::LayoutKeyName keyNamer, DesktopServices& desktop,
                    QWidget* parent = nullptr);
    ~SceneSetupSheet() override;

    // The factory the New Recording screen opens this sheet through.
    static SceneSetupSheetFactory factory(DesktopServices& desktop, HotKey::LayoutKeyName keyNamer);

    SceneSetupModel& model() const { return *m_setup; }
    QListView* list() const { return m_list; }
    // The editor of the selected scene; null until a scene was selected.
    SceneEditorView* editor() const { return m_editor; }
    // The context menu of the row of `id`, as a right click shows it.
    QMenu* makeRowMenu(const QUuid& id, QWidget* parent);

private:
    QWidget* buildHeader();
    QWidget* buildListColumn();
    QWidget* buildEmptyState();
    QWidget* buildFooter();
    void showRowMenu(const QPoint& pos);
    void syncSelection();
    void selectionMoved();
    void refresh();
    void refreshDetail();

    std::unique_ptr<SceneSetupModel> m_setup;
    HotKey::LayoutKeyName m_keyNamer;
    DesktopServices& m_desktop;
    SceneListModel* m_rows = nullptr;
    QListView* m_list = nullptr;
    RendivoButton* m_add = nullptr;
    RendivoButton* m_starterSet = nullptr;
    RendivoButton* m_delete = nullptr;
    QStackedWidget* m_detail = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyText = nullptr;
    SceneEditorView* m_editor = nullptr;
    QLabel* m_footer = nullptr;
    RendivoButton* m_done = nullptr;
    bool m_syncingSelection = false;
};

}  // namespace rendivo
