#pragma once

// The editor proper, one per editor model: a header with the project's
// name, the source line and the toolbar (Library, Rename, Show in Folder,
// Export), and a split view of the left column (suggestion banners,
// preview, transport bar, timeline at its fixed height) and the inspector.
// It presents the rename sheet, the two export sheets and the load-failure
// alert, and turns key presses into playback, frame steps and range marks.
//
// Like every editor view it changes no project record itself: it calls the
// model's operations. The sheets and the alert follow the model (the
// progress sheet is there exactly while the export state is not idle); the
// flags of its own (renaming, export options) start off with every
// content.
//
// Keyboard: the content holds the focus when nothing else asked for it (a
// click on a button leaves it here; EditorInputRules keeps every control
// reachable by Tab, in the screen's reading order, without taking the focus
// from a click). Space is the play/pause action's shortcut, so it toggles
// playback wherever the focus is unless a text field takes it; the arrows,
// "i", "o" and Escape reach the content when the focused control does not
// use them; Return presses the focused button or opens the focused picker.
// Every command of the header and the transport bar is an action of the two
// menus (`menus()`), which the main window shows while the editor is on
// screen. GUI thread; the models outlive the content.

#include "app/RenameSheet.h"
#include "editor/SaveDialogService.h"
#include "editor_ui/ExportOptionsSheet.h"
#include "editor_ui/ExportProgressSheet.h"
#include "model/AudioTrack.h"
#include "model/RecordingProject.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;

namespace rendivo {

class AppModel;
class EditorModel;
class InspectorView;
class PreviewView;
class SuggestionBanners;
class TimelineView;
class TransportBar;

class EditorContent : public QWidget {
    Q_OBJECT
public:
    using SaveDialogFactory = std::function<std::unique_ptr<SaveDialogService>(QWidget* parent)>;

    static constexpr int kLeftColumnMinimumWidth = 620;
    static constexpr int kInspectorMinimumWidth = 300;
    static constexpr int kInspectorIdealWidth = 330;
    static constexpr int kInspectorMaximumWidth = 400;
    static constexpr int kTimelineSidePadding = 16;
    static constexpr int kTrimHandleWidth = 10;
    // The timeline's height without audio lanes, and what it adds to them.
    static constexpr int kTimelineHeightWithoutAudio = 140;
    static constexpr int kTimelineRulerAndTrackHeight = 106;
    static constexpr int kTimelineLanePadding = 26;

    // What a key press does in the editor.
    enum class KeyAction { none, stepBackward, stepForward, markIn, markOut, clearSelection };

    // `saveDialog` makes the export's save dialog; none: a file dialog.
    EditorContent(AppModel& app, EditorModel& editor, SaveDialogFactory saveDialog, QWidget* parent = nullptr);
    ~EditorContent() override;

    // "W×H · N fps · m:ss" of the project's source and duration.
    static QString sourceLine(const RecordingProject& project);
    // The timeline's height for the audio lanes shown.
    static int timelineHeight(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed);
    // The action of a key; Escape is one only while a range is selected.
    // Space is none: the play/pause action carries it.
    static KeyAction keyAction(const QKeyEvent& event, bool hasSelection);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QToolButton* libraryButton() const { return m_library; }
    QToolButton* renameButton() const { return m_rename; }
    QToolButton* showInFolderButton() const { return m_showInFolder; }
    QToolButton* exportButton() const { return m_export; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* leftColumn() const { return m_leftColumn; }
    PreviewView* preview() const { return m_preview; }
    TransportBar* transportBar() const { return m_transport; }
    TimelineView* timeline() const { return m_timeline; }
    InspectorView* inspector() const { return m_inspector; }
    // The sheets and the alert while they are presented, else none.
    RenameSheet* renameSheet() const { return m_renameSheet; }
    ExportOptionsSheet* exportOptionsSheet() const { return m_exportOptions; }
    ExportProgressSheet* exportProgressSheet() const { return m_exportProgress; }
    QMessageBox* loadFailureAlert() const { return m_loadAlert; }
    // "Project" (the header's commands) and "Playback" (the transport
    // bar's), for the window's menu bar.
    QList<QMenu*> menus() const;

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeLeftColumn();
    void makeMenus();
    // Return on the focused button or picker; false when none has the focus.
    bool activateFocusedControl();
    void perform(KeyAction action);
    void showRenameSheet();
    void closeRenameSheet();
    void showExportOptions();
    void closeExportOptions();
    void updateTitles();
    void updateExportButton();
    void updateTimelineHeight();
    void presentExportProgress();
    void presentLoadFailure();

    AppModel& m_app;
    EditorModel& m_editor;
    SaveDialogFactory m_saveDialogFactory;
    std::unique_ptr<SaveDialogService> m_saveDialog;
    QString m_renameText;

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_library = nullptr;
    QToolButton* m_rename = nullptr;
    QToolButton* m_showInFolder = nullptr;
    QToolButton* m_export = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_showInFolderAction = nullptr;
    QAction* m_exportAction = nullptr;
    QMenu* m_projectMenu = nullptr;
    QMenu* m_playbackMenu = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_leftColumn = nullptr;
    SuggestionBanners* m_banners = nullptr;
    PreviewView* m_preview = nullptr;
    TransportBar* m_transport = nullptr;
    TimelineView* m_timeline = nullptr;
    InspectorView* m_inspector = nullptr;
    QPointer<RenameSheet> m_renameSheet;
    QPointer<ExportOptionsSheet> m_exportOptions;
    QPointer<ExportProgressSheet> m_exportProgress;
    QPointer<QMessageBox> m_loadAlert;
};

}  // namespace rendivo
