#pragma once

// The row of playback and marker controls under the editor's preview: frame
// steps, play and pause, the playhead time, the duration and the edited
// length, chapters and zoom markers at the playhead, and the trim. Every
// control calls one model operation; the bar keeps no state of its own and
// follows the model's signals. The whole row is disabled until the model is
// ready.
//
// Each control's command is also one of the bar's actions (QWidget::actions,
// in the row's order with separators), for a menu: the same operation, its
// key shown beside it. Space belongs to the play/pause action alone, so a
// press toggles playback once wherever the focus is, unless a text field
// takes the key; the frame steps only name their arrow keys, which the
// editor content handles so that a focused control keeps its own arrows.
// GUI thread; the model outlives the bar.

#include <QWidget>

class QAction;
class QLabel;
class QToolButton;

namespace rendivo {

class EditorModel;

class TransportBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 14;
    static constexpr int kPlayButtonWidth = 28;
    static constexpr int kDividerHeight = 18;

    explicit TransportBar(EditorModel& editor, QWidget* parent = nullptr);

    // Pauses and steps the playhead `frames` frames at the source's rate
    // (1 frame per second below 2 fps); what the arrow keys do too.
    static void stepFrame(EditorModel& editor, int frames);

    QToolButton* previousFrameButton() const { return m_previousFrame; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* nextFrameButton() const { return m_nextFrame; }
    QToolButton* addChapterButton() const { return m_addChapter; }
    QToolButton* addZoomButton() const { return m_addZoom; }
    QToolButton* trimStartButton() const { return m_trimStart; }
    QToolButton* trimEndButton() const { return m_trimEnd; }
    QToolButton* resetTrimButton() const { return m_resetTrim; }
    QLabel* timeLabel() const { return m_time; }
    QLabel* durationLabel() const { return m_duration; }
    // Hidden while the take has no effective cuts.
    QLabel* editedLengthLabel() const { return m_editedLength; }

private:
    // `name` is the accessible name; `help` the tooltip when it adds a key to it.
    QToolButton* addButton(const QString& symbol, const QString& name, const QString& help = {});
    // The action of `button`: `menuText` in a menu, running what a click on
    // the button runs.
    QAction* addCommand(QToolButton* button, const QString& menuText);
    void addSeparator();
    void togglePlayback();
    void updateReady();
    void updatePlaying();
    void updateTime();
    void updateProject();

    EditorModel& m_editor;
    QToolButton* m_previousFrame = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_nextFrame = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_duration = nullptr;
    QLabel* m_editedLength = nullptr;
    QToolButton* m_addChapter = nullptr;
    QToolButton* m_addZoom = nullptr;
    QToolButton* m_trimStart = nullptr;
    QToolButton* m_trimEnd = nullptr;
    QToolButton* m_resetTrim = nullptr;
    QAction* m_playAction = nullptr;
    QAction* m_resetTrimAction = nullptr;
    // Whether the play button showed "Pause" at its last press (every
    // click, by pointer, shortcut or assistive tool, starts with one).
    bool m_pausesOnClick = false;
};

}  // namespace rendivo
