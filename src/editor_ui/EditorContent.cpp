/*
 * Assembles the editor screen and handles its keys, focus and sheets. A header holds the titles
 * and project buttons, and a splitter holds the preview column and the inspector. Each header
 * button triggers a QAction that is also added to this widget and the Project menu, so the button,
 * the shortcut and the menu item share one enabled state. Model signals drive the title,
 * export-button and timeline-height updates and the export-progress and load-failure presenters,
 * and each of these runs once at construction. Keys pass through keyAction twice: at
 * ShortcutOverride to claim them ahead of window shortcuts, and in keyPressEvent to perform them.
 */
#include "editor_ui/EditorContent.h"

#include "app/AppModel.h"
#include "app/FolderReveal.h"
#include "app/RenameSheet.h"
#include "app/RendivoTextStyle.h"
#include "app/SystemImageLabel.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioLanesView.h"
#include "editor_ui/EditorInputRules.h"
#include "editor_ui/ExportOptionsSheet.h"
#include "editor_ui/ExportProgressSheet.h"
#include "editor_ui/FileSaveDialog.h"
#include "editor_ui/InspectorView.h"
#include "editor_ui/PreviewView.h"
#include "editor_ui/SuggestionBanners.h"
#include "editor_ui/TimelineView.h"
#include "editor_ui/TransportBar.h"
#include "model/TimeText.h"
#include "platform/DesktopServices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// Auto-raised buttons that Tab reaches and a click does not focus.
QToolButton* toolbarButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    systemImageLabel(title, symbol).applyTo(*button);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Removes a presented sheet; it may be the sender of the signal being handled.
void dismiss(QWidget* sheet) {
    // The sheet is hidden at once but deleted only when control returns to the event loop, so the
    // handler that called this can finish; null does nothing.
    if (!sheet)
        return;
    sheet->hide();
    sheet->deleteLater();
}

}  // namespace

EditorContent::EditorContent(AppModel& app, EditorModel& editor, SaveDialogFactory saveDialog, QWidget* parent)
    : QWidget(parent), m_app(app), m_editor(editor), m_saveDialogFactory(std::move(saveDialog)) {
    setObjectName(QStringLiteral("editorContent"));
    // It holds the keys, but is no stop of its own on the Tab chain.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    // The left column comes before makeMenus, which reads m_transport, made here.
    m_splitter->addWidget(makeLeftColumn());
    m_inspector = new InspectorView(editor, app, m_splitter);
    m_inspector->setMinimumWidth(kInspectorMinimumWidth);
    m_inspector->setMaximumWidth(kInspectorMaximumWidth);
    m_splitter->addWidget(m_inspector);
    // Extra width goes to the left column; the inspector stays within its minimum and maximum
    // width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({kLeftColumnMinimumWidth, kInspectorIdealWidth});
    layout->addWidget(m_splitter, 1);
    // Needs the actions made in makeHeader and the transport made in makeLeftColumn, so it runs
    // after both.
    makeMenus();
    new EditorInputRules(*this);

    connect(&editor, &EditorModel::projectChanged, this, &EditorContent::updateTitles);
    connect(&editor, &EditorModel::isReadyChanged, this, &EditorContent::updateExportButton);
    // The export state feeds two slots: the button's enabled state and the progress sheet.
    connect(&editor, &EditorModel::exportStateChanged, this, &EditorContent::updateExportButton);
    connect(&editor, &EditorModel::exportStateChanged, this, &EditorContent::presentExportProgress);
    connect(&editor, &EditorModel::builtChanged, this, &EditorContent::updateTimelineHeight);
    connect(&editor, &EditorModel::collapsedAudioLanesChanged, this, &EditorContent::updateTimelineHeight);
    connect(&editor, &EditorModel::loadErrorChanged, this, &EditorContent::presentLoadFailure);
    // Each slot runs once here, since the signals report only later changes.
    updateTitles();
    updateExportButton();
    updateTimelineHeight();
    presentExportProgress();
    presentLoadFailure();
}

EditorContent::~EditorContent() {
    // The progress sheet lifts its block on the content as it goes: it goes
    // while the content is still whole.
    delete m_exportProgress;
}

QWidget* EditorContent::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("editorHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_library = toolbarButton(QStringLiteral("Library"), QStringLiteral("chevron.left"), header);
    row->addWidget(m_library);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("editorSubtitle"));
    m_subtitle->setFont(rendivoFont(RendivoTextStyle::subheadline, font()));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch(1);

    m_rename = toolbarButton(QStringLiteral("Rename"), QStringLiteral("pencil"), header);
    m_showInFolder = toolbarButton(QStringLiteral("Show in Folder"), QStringLiteral("folder"), header);
    m_export = toolbarButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"), header);
    for (QToolButton* button : {m_rename, m_showInFolder, m_export})
        row->addWidget(button);

    connect(m_library, &QToolButton::clicked, this, [this] { m_app.setRoute(AppRoute::home()); });
    m_renameAction = new QAction(QStringLiteral("Rename…"), this);
    m_renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    connect(m_renameAction, &QAction::triggered, this, &EditorContent::showRenameSheet);
    m_showInFolderAction = new QAction(QStringLiteral("Show in Folder"), this);
    connect(m_showInFolderAction, &QAction::triggered, this,
            [this] {
                revealInFolder(m_app.platform().desktop, m_editor.package().directory(), RevealedItem::folder, this);
            });
    m_exportAction = new QAction(QStringLiteral("Export…"), this);
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_exportAction, &QAction::triggered, this, &EditorContent::showExportOptions);
    for (auto [button, action] : {std::pair{m_rename, m_renameAction}, std::pair{m_showInFolder, m_showInFolderAction},
                                  std::pair{m_export, m_exportAction}}) {
        // Each button triggers its action, so the button, the shortcut and the menu item run the
        // same handler.
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        // Here as well as in the menu bar: the keys work in any window.
        addAction(action);
    }
    return header;
}

void EditorContent::makeMenus() {
    m_projectMenu = new QMenu(QStringLiteral("&Project"), this);
    m_projectMenu->addActions({m_renameAction, m_showInFolderAction, m_exportAction});
    m_playbackMenu = new QMenu(QStringLiteral("P&layback"), this);
    // The playback menu reuses the transport's own actions, shortcuts included.
    m_playbackMenu->addActions(m_transport->actions());
}

QList<QMenu*> EditorContent::menus() const { return {m_projectMenu, m_playbackMenu}; }

QWidget* EditorContent::makeLeftColumn() {
    m_leftColumn = new QWidget(this);
    m_leftColumn->setObjectName(QStringLiteral("editorLeftColumn"));
    m_leftColumn->setMinimumWidth(kLeftColumnMinimumWidth);
    auto* column = new QVBoxLayout(m_leftColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banners = new SuggestionBanners(m_editor, m_leftColumn);
    column->addWidget(m_banners);
    m_preview = new PreviewView(m_editor, m_leftColumn);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumHeight(120);
    column->addWidget(m_preview, 1);
    m_transport = new TransportBar(m_editor, m_leftColumn);
    column->addWidget(m_transport);
    m_timeline = new TimelineView(m_editor, kTimelineSidePadding, kTrimHandleWidth, m_leftColumn);
    column->addWidget(m_timeline);
    return m_leftColumn;
}

QString EditorContent::sourceLine(const RecordingProject& project) {
    const CaptureSourceInfo& source = project.source;
    // For a 1920 × 1080 source at 60 fps this reads "1920×1080 · 60 fps · " followed by formatTime
    // of the duration.
    return QStringLiteral("%1×%2 · %3 fps · %4")
        .arg(source.pixelWidth)
        .arg(source.pixelHeight)
        .arg(source.frameRate)
        .arg(formatTime(project.duration));
}

int EditorContent::timelineHeight(const std::vector<AudioTrack>& tracks, const std::set<AudioTrack>& collapsed) {
    // Without audio the height is a fixed constant. With audio it is the lane stack's height,
    // which depends on the collapsed set, plus the ruler and track and the padding.
    if (tracks.empty())
        return kTimelineHeightWithoutAudio;
    return AudioLanesView::totalHeight(tracks, collapsed) + kTimelineRulerAndTrackHeight + kTimelineLanePadding;
}

EditorContent::KeyAction EditorContent::keyAction(const QKeyEvent& event, bool hasSelection) {
    // The arrows come with the keypad flag from some keyboards.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return KeyAction::none;
    if (modifiers == Qt::NoModifier) {
        switch (event.key()) {
        case Qt::Key_Left: return KeyAction::stepBackward;
        case Qt::Key_Right: return KeyAction::stepForward;
        // Escape is claimed only when there is a selection to clear; otherwise the window gets it.
        case Qt::Key_Escape: return hasSelection ? KeyAction::clearSelection : KeyAction::none;
        default: break;
        }
    }
    // The characters, not the keys: "I" (with Shift) is not "i".
    if (event.text() == QLatin1String("i"))
        return KeyAction::markIn;
    if (event.text() == QLatin1String("o"))
        return KeyAction::markOut;
    return KeyAction::none;
}

bool EditorContent::event(QEvent* event) {
    // The editor's keys before any shortcut of the window; Space is not one
    // of them, so that the play/pause action takes it from every control.
    if (event->type() == QEvent::ShortcutOverride &&
        keyAction(*static_cast<QKeyEvent*>(event), m_editor.selectedRange().has_value()) != KeyAction::none) {
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
        // shortcut. Both use keyAction, so every key claimed here is also performed there.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool EditorContent::focusNextPrevChild(bool next) {
    QWidget* from = QApplication::focusWidget();
    // The search starts from the focused widget only when it lies inside this content, otherwise
    // from the content itself; a null stop falls back to Qt's own Tab order.
    QWidget* stop = EditorInputRules::nextTabStop(*this, from && isAncestorOf(from) ? from : this, next);
    if (!stop)
        return QWidget::focusNextPrevChild(next);
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void EditorContent::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return or Enter with no modifier besides the keypad flag first presses the focused control.
    // With nothing to press it goes on to keyAction, which maps it to none.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && activateFocusedControl()) {
        event->accept();
        return;
    }
    const KeyAction action = keyAction(*event, m_editor.selectedRange().has_value());
    if (action == KeyAction::none) {
        event->ignore();  // on to the window
        return;
    }
    event->accept();
    perform(action);
}

bool EditorContent::activateFocusedControl() {
    // Space plays: Return is the key that presses what Tab reached.
    QWidget* focused = QApplication::focusWidget();
    // Only an enabled control inside this content; a disabled one, or focus in another window, is
    // left alone.
    if (!focused || !isAncestorOf(focused) || !focused->isEnabled())
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
        button->click();
        return true;
    }
    // A combo box opens its list rather than changing its value.
    if (auto* picker = qobject_cast<QComboBox*>(focused)) {
        picker->showPopup();
        return true;
    }
    return false;
}

void EditorContent::perform(KeyAction action) {
    switch (action) {
    // stepFrame takes a frame count: −1 steps one frame back, 1 one frame forward.
    case KeyAction::stepBackward: TransportBar::stepFrame(m_editor, -1); break;
    case KeyAction::stepForward: TransportBar::stepFrame(m_editor, 1); break;
    // In and out points are set at the current playhead time.
    case KeyAction::markIn: m_editor.markIn(m_editor.currentTime()); break;
    case KeyAction::markOut: m_editor.markOut(m_editor.currentTime()); break;
    case KeyAction::clearSelection: m_editor.setSelectedRange(std::nullopt); break;
    case KeyAction::none: break;
    }
}

void EditorContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The editor takes the keys from the start, without a click.
    if (!focusWidget())
        setFocus();
}

void EditorContent::showRenameSheet() {
    // One rename sheet at a time; pressing F2 again while it is open does nothing.
    if (m_renameSheet)
        return;
    // m_renameText starts as the current name and follows each edit, so Save writes the last text
    // typed, or the unchanged name if nothing was typed.
    m_renameText = m_editor.project().name;
    m_renameSheet = new RenameSheet(m_renameText, this);
    connect(m_renameSheet, &RenameSheet::nameEdited, this, [this](const QString& text) { m_renameText = text; });
    connect(m_renameSheet, &RenameSheet::saveRequested, this, [this] {
        m_editor.renameProject(m_renameText);
        closeRenameSheet();
    });
    connect(m_renameSheet, &RenameSheet::cancelRequested, this, &EditorContent::closeRenameSheet);
    m_renameSheet->open();
}

void EditorContent::closeRenameSheet() {
    dismiss(m_renameSheet);
    m_renameSheet = nullptr;
}

void EditorContent::showExportOptions() {
    // Returns while a sheet is already open or while updateExportButton has export disabled.
    if (m_exportOptions || !m_export->isEnabled())
        return;
    // The save dialog is made on the first export and reused later; a given factory replaces the
    // default FileSaveDialog.
    if (!m_saveDialog)
        m_saveDialog = m_saveDialogFactory ? m_saveDialogFactory(window()) : std::make_unique<FileSaveDialog>(window());
    // The sheet closes itself through this callback, which clears m_exportOptions so a later
    // export can open a new sheet.
    m_exportOptions = new ExportOptionsSheet(m_editor, m_app, *m_saveDialog, [this] { closeExportOptions(); }, this);
    m_exportOptions->open();
}

void EditorContent::closeExportOptions() {
    dismiss(m_exportOptions);
    m_exportOptions = nullptr;
}

void EditorContent::updateTitles() {
    m_title->setText(m_editor.project().name);
    m_subtitle->setText(sourceLine(m_editor.project()));
}

void EditorContent::updateExportButton() {
    // Disabling the action also disables its Ctrl+E shortcut and its menu item, not only the
    // button.
    const bool offered = m_editor.isReady() && m_editor.exportState().isIdle();
    m_export->setEnabled(offered);
    m_exportAction->setEnabled(offered);
}

void EditorContent::updateTimelineHeight() {
    m_timeline->setFixedHeight(timelineHeight(m_editor.availableAudioTracks(), m_editor.collapsedAudioLanes()));
}

void EditorContent::presentExportProgress() {
    // The sheet shows exactly while the export state is not idle; the pointer checks keep repeated
    // state changes from making a second sheet or dismissing twice.
    const bool presented = !m_editor.exportState().isIdle();
    if (presented && !m_exportProgress) {
        m_exportProgress = new ExportProgressSheet(m_editor, m_app.platform().desktop, this);
        // Shown, not opened: open() would make it window-modal. It takes
        // the keys as a modal sheet does.
        m_exportProgress->show();
        m_exportProgress->raise();
        m_exportProgress->activateWindow();
    } else if (!presented && m_exportProgress) {
        dismiss(m_exportProgress);
        m_exportProgress = nullptr;
    }
}

void EditorContent::presentLoadFailure() {
    const EditorModel::LoadError& error = m_editor.loadError();
    // No new alert is made without an error, or while m_loadAlert is set.
    if (!error || m_loadAlert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Could not open recording"),
                                  error->errorDescription(), QMessageBox::NoButton, this);
    // Plain text, so the error description shows as written and is never read as markup.
    alert->setTextFormat(Qt::PlainText);
    QPushButton* back = alert->addButton(QStringLiteral("Back to Library"), QMessageBox::AcceptRole);
    // Dismissing the alert leaves the error in place; only the button leaves.
    connect(alert, &QMessageBox::finished, this, [this, alert, back] {
        // Read before deleteLater takes effect; closing the box any other way leaves the route
        // unchanged.
        const bool goBack = alert->clickedButton() == back;
        alert->deleteLater();
        if (goBack)
            m_app.setRoute(AppRoute::home());
    });
    m_loadAlert = alert;
    // open() makes the box window-modal and returns at once; the result arrives through finished.
    alert->open();
}

}  // namespace rendivo

#include "moc_EditorContent.cpp"
