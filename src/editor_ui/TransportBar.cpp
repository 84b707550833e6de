/*
 * Builds the transport row and binds each control to an EditorModel operation through a QAction
 * that the bar also lists in actions(), so a menu built from those actions runs the same code as a
 * click. The constructor lays the widgets out left to right and wires each command. It then
 * subscribes to four model signals and calls each update once, so the row matches the model before
 * any signal arrives. updateReady gates every action on readiness and then refreshes the texts
 * that depend on the project. Frame steps pause first, then run the model's step task detached.
 */
#include "editor_ui/TransportBar.h"

#include "app/RendivoSymbols.h"
#include "editor/EditorModel.h"
#include "editor/TrimRules.h"
#include "model/LogCategories.h"
#include "model/TimeText.h"
#include "platform/DetachedTask.h"
#include "render/ExportSummary.h"

#include <QAction>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Body text with digits of one width, so the texts do not jitter as time runs.
QLabel* makeTimeText(QWidget* parent, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    // Only the family comes from the fixed-pitch font; the point size follows the parent so these
    // labels match the bar's body text, and callers pick just the weight.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(parent->font().pointSizeF());
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

}  // namespace

TransportBar::TransportBar(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(kSpacing);
    row->setContentsMargins(16, 10, 16, 10);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_previousFrame = addButton(QStringLiteral("backward.frame.fill"), tr("Previous frame"), tr("Previous frame (←)"));
    m_play = addButton(QStringLiteral("play.fill"), tr("Play"), tr("Play / Pause (Space)"));
    // A fixed width, so the symbol's switch never moves what follows.
    m_play->setFixedWidth(kPlayButtonWidth);
    m_nextFrame = addButton(QStringLiteral("forward.frame.fill"), tr("Next frame"), tr("Next frame (→)"));
    m_time = makeTimeText(this, QFont::DemiBold);
    m_duration = makeTimeText(this, QFont::Normal);
    // The duration takes the palette's placeholder colour as its text colour, so it reads as
    // secondary beside the demi-bold playhead time.
    QPalette secondary = m_duration->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    m_duration->setPalette(secondary);
    m_editedLength = makeTimeText(this, QFont::Normal);
    QPalette orange = m_editedLength->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_editedLength->setPalette(orange);
    // The left cluster is added in this order; the stretch that follows pushes the chapter, zoom
    // and trim controls to the far right.
    for (QWidget* item : {static_cast<QWidget*>(m_previousFrame), static_cast<QWidget*>(m_play),
                          static_cast<QWidget*>(m_nextFrame), static_cast<QWidget*>(m_time),
                          static_cast<QWidget*>(m_duration), static_cast<QWidget*>(m_editedLength)})
        row->addWidget(item);
    row->addStretch(1);

    m_addChapter = addButton(QStringLiteral("bookmark"), tr("Add chapter at playhead"));
    m_addZoom = addButton(QStringLiteral("plus.magnifyingglass"), tr("Add zoom marker at playhead"));
    // The divider only separates the marker buttons from the trim buttons in the row; it has no
    // action, unlike the menu separators added below.
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(kDividerHeight);
    m_trimStart = addButton(QStringLiteral("arrow.right.to.line"), tr("Trim start at playhead"));
    m_trimEnd = addButton(QStringLiteral("arrow.left.to.line"), tr("Trim end at playhead"));
    m_resetTrim = addButton(QStringLiteral("arrow.counterclockwise"), tr("Reset trim"));
    for (QWidget* item : {static_cast<QWidget*>(m_addChapter), static_cast<QWidget*>(m_addZoom),
                          static_cast<QWidget*>(divider), static_cast<QWidget*>(m_trimStart),
                          static_cast<QWidget*>(m_trimEnd), static_cast<QWidget*>(m_resetTrim)})
        row->addWidget(item);

    // The arrow keys stay with the editor content (a focused slider keeps
    // its own): the menu only names them.
    connect(addCommand(m_previousFrame, tr("Previous Frame") + QStringLiteral("\tLeft")), &QAction::triggered, this,
            [this] { stepFrame(m_editor, -1); });
    // No button is passed, so no click is forwarded to this action. It serves only the menu and
    // the Space shortcut, and togglePlayback decides at trigger time, while the button uses the
    // pressed/clicked pair below.
    m_playAction = addCommand(nullptr, tr("Play"));
    m_playAction->setShortcut(QKeySequence(Qt::Key_Space));
    connect(m_playAction, &QAction::triggered, this, &TransportBar::togglePlayback);
    connect(addCommand(m_nextFrame, tr("Next Frame") + QStringLiteral("\tRight")), &QAction::triggered, this,
            [this] { stepFrame(m_editor, 1); });
    addSeparator();
    connect(addCommand(m_addChapter, tr("Add Chapter at Playhead")), &QAction::triggered, this,
            [this] { m_editor.addChapterAtPlayhead(); });
    connect(addCommand(m_addZoom, tr("Add Zoom Marker at Playhead")), &QAction::triggered, this,
            [this] { m_editor.addZoomMarkerAtPlayhead(); });
    addSeparator();
    connect(addCommand(m_trimStart, tr("Trim Start at Playhead")), &QAction::triggered, this,
            [this] { m_editor.setTrimStart(m_editor.currentTime()); });
    connect(addCommand(m_trimEnd, tr("Trim End at Playhead")), &QAction::triggered, this,
            [this] { m_editor.setTrimEnd(m_editor.currentTime()); });
    // Kept in a member so updateProject can enable it only when a trim is set and the model is
    // ready.
    m_resetTrimAction = addCommand(m_resetTrim, tr("Reset Trim"));
    connect(m_resetTrimAction, &QAction::triggered, this, [this] { m_editor.resetTrim(); });

    // A click does what the button showed when it was pressed: playback that
    // ended or restarted under the pointer before the release must not turn
    // a click on "Pause" into a play from the start.
    connect(m_play, &QToolButton::pressed, this, [this] { m_pausesOnClick = m_editor.isPlaying(); });
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_pausesOnClick)
            m_editor.pause();
        else
            m_editor.play();
    });

    // updateReady itself ends in updateProject, so the project texts are set twice during
    // construction.
    connect(&editor, &EditorModel::isReadyChanged, this, &TransportBar::updateReady);
    connect(&editor, &EditorModel::isPlayingChanged, this, &TransportBar::updatePlaying);
    connect(&editor, &EditorModel::currentTimeChanged, this, &TransportBar::updateTime);
    connect(&editor, &EditorModel::projectChanged, this, &TransportBar::updateProject);
    updateReady();
    updatePlaying();
    updateTime();
    updateProject();
}

void TransportBar::stepFrame(EditorModel& editor, int frames) {
    // Pausing first keeps playback from carrying the playhead away from the stepped frame. The
    // step rate comes from TrimRules for the current project, and the task runs detached, tagged
    // with the playback log category and the name "Frame step".
    editor.pause();
    runDetached(editor.stepFrameTask(frames, TrimRules::stepRate(editor.project())), log::playback(), "Frame step");
}

QToolButton* TransportBar::addButton(const QString& symbol, const QString& name, const QString& help) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(RendivoSymbols::icon(symbol));
    // The symbol name is also stored as a widget property so the current symbol can be read back;
    // updatePlaying rewrites it whenever the play icon switches.
    button->setProperty("systemImage", symbol);
    button->setAccessibleName(name);
    // Without a help text, the tooltip falls back to the accessible name.
    button->setToolTip(help.isEmpty() ? name : help);
    // Reached by Tab; a click leaves the keys with the editor.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QAction* TransportBar::addCommand(QToolButton* button, const QString& menuText) {
    // Parented to the bar and appended to actions(), so the menu order is the order of the
    // addCommand and addSeparator calls.
    auto* action = new QAction(menuText, this);
    addAction(action);
    // The button's click triggers the action, so a click and a menu choice run the same connected
    // lambda.
    if (button)
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return action;
}

void TransportBar::addSeparator() {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
}

// Reads the playing state when triggered; used by the Space shortcut and the menu entry.
void TransportBar::togglePlayback() {
    if (m_editor.isPlaying())
        m_editor.pause();
    else
        m_editor.play();
}

void TransportBar::updateReady() {
    // Disabling the bar disables its child buttons, but the actions are enabled separately because
    // a menu shows them outside this widget. updateProject then reruns, because the reset trim
    // action also depends on readiness.
    setEnabled(m_editor.isReady());
    for (QAction* action : actions())
        action->setEnabled(m_editor.isReady());
    updateProject();
}

void TransportBar::updatePlaying() {
    const QString symbol = m_editor.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    m_play->setIcon(RendivoSymbols::icon(symbol));
    m_play->setProperty("systemImage", symbol);
    // The name says what a press does now.
    m_play->setAccessibleName(m_editor.isPlaying() ? tr("Pause") : tr("Play"));
    // The action's text copies the button's name, so the menu reads "Pause" while playing.
    m_playAction->setText(m_play->accessibleName());
}

void TransportBar::updateTime() { m_time->setText(formatTimeTenths(m_editor.currentTime())); }

void TransportBar::updateProject() {
    const RecordingProject& project = m_editor.project();
    m_duration->setText(QStringLiteral("/ ") + formatTime(project.duration));
    // The edited length shows only when effective cuts exist. For example, an output start of 2
    // and an output end of 50 give "→ " followed by the formatted 48, and a difference of zero or
    // less shows 0.
    const std::size_t cuts = m_editor.effectiveCutTimeline().cuts().size();
    m_editedLength->setVisible(cuts > 0);
    if (cuts > 0) {
        const ExportSummary summary = exportSummary(project);
        const double length = summary.outputEnd - summary.outputStart;
        m_editedLength->setText(QStringLiteral("→ ") + formatTime(length > 0 ? length : 0));
        m_editedLength->setToolTip(tr("Length after removing %1 cut(s)").arg(cuts));
    }
    // Trimmed means a trim start other than zero, or any trim end present.
    const bool trimmed = !(project.edit.trimStart == 0 && !project.edit.trimEnd);
    // The button needs only the trim, because the bar's own enabled state already covers
    // readiness; the action lives outside the widget, so it checks both.
    m_resetTrim->setEnabled(trimmed);
    m_resetTrimAction->setEnabled(trimmed && m_editor.isReady());
}

}  // namespace rendivo

#include "moc_TransportBar.cpp"
