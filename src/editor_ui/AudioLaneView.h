#pragma once

// One audio lane: a custom-painted widget over AudioLaneLayout with the
// collapse button and the loading indicator as children. It keeps the lane's
// view state (the cached waveform columns and the gestures with their drag,
// last click, hover and selected keyframe) and changes the project only
// through the editor model.
//
// The lane takes the keyboard focus (Tab or a click). While it has it, Tab
// steps through its keyframes in time order before it moves on, the arrow
// keys move the selected keyframe (Left and Right by 0.1 s, Up and Down by
// 1 dB; with Shift by 1 s and 6 dB), Delete or Backspace removes it; without
// a selected keyframe the keys go on to the editor. GUI thread; the model
// and the lanes view outlive it.

#include "editor_ui/AudioLaneGestures.h"
#include "editor_ui/AudioLaneLayout.h"

#include <QWidget>

#include <memory>

class QMenu;
class QPainter;
class QToolButton;

namespace rendivo {

class AudioLanesView;
class BusyIndicator;
class EditorModel;

class AudioLaneView : public QWidget {
    Q_OBJECT
public:
    using ColumnsKey = AudioLaneColumns::ColumnsKey;
    using DragState = AudioLaneGestures::DragState;
    using DragMode = AudioLaneGestures::DragMode;

    static constexpr int kBusyDiameter = 10;  // a small spinner at 60 %

    static double gainDB(double y, double laneHeight, double inset = AudioLaneGeometry::kInset) {
        return AudioLaneGeometry::gainDB(y, laneHeight, inset);
    }

    AudioLaneView(EditorModel& editor, AudioTrack track, AudioLanesView& lanes, QWidget* parent);
    ~AudioLaneView() override;

    AudioTrack track() const { return m_track; }
    double laneY() const { return m_laneY; }
    // Puts the lane at `laneY` in the lanes area on `scale`, and refreshes
    // its columns when the lane's key changed.
    void place(const TimelineScale& scale, double laneY);
    // Recomputes the cached columns when their key differs.
    void refreshColumns();
    const AudioLaneColumns& columns() const { return m_columns; }
    const AudioLaneGestures& gestures() const { return m_gestures; }

    // What the lane draws now.
    AudioLaneLayout layout() const;
    // The context menu of the keyframe `id`: reset to 0 dB and delete.
    std::unique_ptr<QMenu> keyframeMenu(QUuid id);

    // Draws `layout` (all but the child widgets) with the colours of `colors`.
    static void paintLayout(QPainter& painter, const AudioLaneLayout& layout, const QWidget& colors);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    AudioLaneGestures::Lane gestureLane() const;
    // Follows the model: columns, header widgets, then a repaint.
    void refresh();
    // Tells assistive technology which keyframe is selected.
    void describeSelection();

    EditorModel& m_editor;
    AudioTrack m_track;
    AudioLanesView& m_lanes;
    TimelineScale m_scale;
    double m_laneY = 0;
    AudioLaneColumns m_columns;
    AudioLaneGestures m_gestures;
    bool m_pressed = false;
    QToolButton* m_collapse = nullptr;
    BusyIndicator* m_busy = nullptr;
};

}  // namespace rendivo
