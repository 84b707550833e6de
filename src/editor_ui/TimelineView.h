#pragma once

// The editor's timeline: one custom-painted widget over TimelineLayout, with
// the source and scene change markers as child widgets above it, and above
// those the two trim handles and the playhead, also child widgets. A press
// on a handle goes through the handle to the timeline (a handle takes no
// input of its own), never to a marker under it; the playhead lets presses
// through. The timeline reads everything from the editor model and changes
// nothing itself; presses go to TimelineGestures, which calls the model.
// Everything it draws is laid out afresh from the model for each paint, and
// it repaints on every change of the state it reads; a playhead move only
// moves the playhead. It takes the keyboard focus (by Tab or a click) and
// leaves its keys to the editor. GUI thread; the model outlives the view.

#include "editor_ui/TimelineGestures.h"
#include "editor_ui/TimelineLayout.h"

#include <QUuid>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QPainter;

namespace rendivo {

class AudioLanesView;
class EditorModel;
class SceneChangeMarker;
class SourceChangeMarker;

class TimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrackHeight = 56;

    // `sidePadding` keeps the axis clear of the edges; `handleWidth` is the
    // width of each trim handle, which lies just outside the kept range.
    TimelineView(EditorModel& editor, int sidePadding, int handleWidth, QWidget* parent = nullptr);
    ~TimelineView() override;

    // The layout of the model's state at the view's current size.
    TimelineLayout layout() const;
    const std::optional<TimelineGestures::DragTarget>& dragging() const { return m_gestures.dragging(); }

    // The scene changes worth a marker, in time order.
    static std::vector<SceneChangeEvent> sceneChangesForTrack(std::vector<SceneChangeEvent> changes) {
        return TimelineLayout::sceneChangesForTrack(std::move(changes));
    }

    // The marker widgets as they stand, in time order.
    std::vector<SourceChangeMarker*> sourceMarkers() const;
    std::vector<SceneChangeMarker*> sceneMarkers() const;
    // The lanes under the track band; none while the editor has no audio track.
    AudioLanesView* audioLanes() const { return m_audioLanes; }
    // The widgets of the trim handles and the playhead, above the markers.
    QWidget* trimStartHandle() const;
    QWidget* trimEndHandle() const;
    QWidget* playhead() const;

    // Draws `layout` without the handles and the playhead (widgets of their
    // own) with the colours of `palette` source `colors`.
    static void paintLayout(QPainter& painter, const TimelineLayout& layout, const QWidget& colors);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Press { none, band, trimStart, trimEnd, marker };
    class HandleView;
    class PlayheadView;

    TimelineScale scale() const;
    // Places, adds and removes the marker widgets for the model's state,
    // then the handles and the playhead above them.
    void syncMarkers();
    void placePlayhead();
    // Makes or removes the audio lanes and hands them the scale and place.
    void syncAudioLanes();


    EditorModel& m_editor;
    int m_sidePadding;
    int m_handleWidth;
    TimelineGestures m_gestures;
    Press m_press = Press::none;
    double m_pressX = 0;
    // The marker under the press: its kind, id or time tell it again at the release.
    std::optional<TimelineLayout::Marker> m_pressedMarker;
    std::map<QUuid, SourceChangeMarker*> m_sourceMarkers;
    std::vector<SceneChangeMarker*> m_sceneMarkers;
    AudioLanesView* m_audioLanes = nullptr;
    HandleView* m_trimStartHandle = nullptr;
    HandleView* m_trimEndHandle = nullptr;
    PlayheadView* m_playhead = nullptr;
};

}  // namespace rendivo
