#pragma once

// The Video tab of the inspector: the webcam picture, the cursor highlight
// with clicks and pressed shortcuts, the zoom with its manual markers, the
// whiteboard panel, the recorded annotations and the capture-source
// switches of the open take. Every control shows a field of the editor
// model's project and writes the project back through it at each change
// (a slider drag writes every value); the view keeps no data of its own
// and follows every change of what it shows, whoever made it. Groups are
// made once, expanded, and hidden (taking no space) while they do not
// apply. GUI thread; the model outlives the view.

#include "model/CaptureSourceChange.h"
#include "model/RecordingProject.h"
#include "model/ZoomMarker.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QToolButton;
class QLabel;
class QVBoxLayout;

namespace rendivo {

class AnnotationsInspectorGroup;
class CornerPicker;
class EditorModel;
class InspectorGroup;
class LabeledSlider;
class Note;
class RendivoSegmentedControl;

class VideoInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWebcamRowSpacing = 14;
    static constexpr int kShapePickerWidth = 150;

    explicit VideoInspector(EditorModel& editor, QWidget* parent = nullptr);

    // True when the take's sources are worth a group: more than one, or
    // one whose pixel size differs from the project's capture source.
    static bool showsSources(const RecordingProject& project);

    InspectorGroup* webcamGroup() const { return m_webcamGroup; }
    InspectorGroup* cursorGroup() const { return m_cursorGroup; }
    InspectorGroup* zoomGroup() const { return m_zoomGroup; }
    InspectorGroup* whiteboardGroup() const { return m_whiteboardGroup; }
    AnnotationsInspectorGroup* annotationsGroup() const { return m_annotationsGroup; }
    InspectorGroup* sourcesGroup() const { return m_sourcesGroup; }

    // Webcam.
    Note* noWebcamNote() const { return m_noWebcam; }
    QWidget* webcamControls() const { return m_webcamControls; }
    QCheckBox* showWebcamToggle() const { return m_showWebcam; }
    RendivoSegmentedControl* shapePicker() const { return m_shape; }
    CornerPicker* cornerPicker() const { return m_corner; }
    LabeledSlider* webcamSizeSlider() const { return m_webcamSize; }
    QCheckBox* mirrorToggle() const { return m_mirror; }
    QCheckBox* webcamShadowToggle() const { return m_webcamShadow; }
    Note* webcamNote() const { return m_webcamNote; }
    // Cursor & Clicks.
    QCheckBox* highlightToggle() const { return m_highlight; }
    LabeledSlider* highlightSizeSlider() const { return m_highlightSize; }
    QCheckBox* clickRippleToggle() const { return m_clickRipple; }
    QCheckBox* shortcutsToggle() const { return m_shortcuts; }
    Note* shortcutsNote() const { return m_shortcutsNote; }
    // Zoom.
    QCheckBox* autoZoomToggle() const { return m_autoZoom; }
    LabeledSlider* strengthSlider() const { return m_strength; }
    LabeledSlider* holdSlider() const { return m_hold; }
    QToolButton* addZoomMarkerButton() const { return m_addMarker; }
    QLabel* zoomMarkerCount() const { return m_markerCount; }
    // One button seeking to the marker and one deleting it, per marker in order.
    const std::vector<std::pair<QToolButton*, QToolButton*>>& zoomMarkerRows() const { return m_markerButtons; }
    // Whiteboard.
    QCheckBox* showWhiteboardToggle() const { return m_showWhiteboard; }
    QComboBox* layoutPicker() const { return m_layout; }
    QCheckBox* dimToggle() const { return m_dim; }
    LabeledSlider* whiteboardSizeSlider() const { return m_fill; }
    QCheckBox* borderToggle() const { return m_border; }
    QCheckBox* whiteboardShadowToggle() const { return m_boardShadow; }
    QCheckBox* chromeToggle() const { return m_chrome; }
    // Sources.
    QComboBox* backgroundPicker() const { return m_background; }
    // The seek button of each source, in order.
    const std::vector<QToolButton*>& sourceButtons() const { return m_sourceButtons; }
    const std::vector<QLabel*>& sourceSizes() const { return m_sourceSizes; }

private:
    void buildWebcam(QVBoxLayout* column);
    void buildCursor(QVBoxLayout* column);
    void buildZoom(QVBoxLayout* column);
    void buildWhiteboard(QVBoxLayout* column);
    void buildSources(QVBoxLayout* column);
    void showProject();
    void showBuild();
    void showAnnotations();
    void showZoomMarkers();
    void showSources();
    // A control bound to the project's field that `field` returns (a
    // generic lambda over a project, const or not): it writes the field at
    // each change and shows it again after every change of the project.
    template <class Field>
    QCheckBox* boundToggle(const QString& title, Field field, QWidget* parent);
    template <class Field>
    LabeledSlider* boundSlider(const QString& label, Field field, double minimum, double maximum, double step,
                               const char* format, double scale, QWidget* parent);
    template <class Field>
    QWidget* boundPicker(const QString& title, const QStringList& labels, Field field, QComboBox** picker,
                         QWidget* parent);

    EditorModel& m_editor;
    InspectorGroup* m_webcamGroup = nullptr;
    InspectorGroup* m_cursorGroup = nullptr;
    InspectorGroup* m_zoomGroup = nullptr;
    InspectorGroup* m_whiteboardGroup = nullptr;
    AnnotationsInspectorGroup* m_annotationsGroup = nullptr;
    InspectorGroup* m_sourcesGroup = nullptr;

    Note* m_noWebcam = nullptr;
    QWidget* m_webcamControls = nullptr;
    QCheckBox* m_showWebcam = nullptr;
    RendivoSegmentedControl* m_shape = nullptr;
    CornerPicker* m_corner = nullptr;
    LabeledSlider* m_webcamSize = nullptr;
    QCheckBox* m_mirror = nullptr;
    QCheckBox* m_webcamShadow = nullptr;
    Note* m_webcamNote = nullptr;

    QCheckBox* m_highlight = nullptr;
    LabeledSlider* m_highlightSize = nullptr;
    QCheckBox* m_clickRipple = nullptr;
    QCheckBox* m_shortcuts = nullptr;
    Note* m_shortcutsNote = nullptr;

    QCheckBox* m_autoZoom = nullptr;
    LabeledSlider* m_strength = nullptr;
    LabeledSlider* m_hold = nullptr;
    QToolButton* m_addMarker = nullptr;
    QLabel* m_markerCount = nullptr;
    QWidget* m_markerList = nullptr;
    std::vector<ZoomMarker> m_markersShown;
    std::vector<std::pair<QToolButton*, QToolButton*>> m_markerButtons;

    QCheckBox* m_showWhiteboard = nullptr;
    QComboBox* m_layout = nullptr;
    QCheckBox* m_dim = nullptr;
    LabeledSlider* m_fill = nullptr;
    QCheckBox* m_border = nullptr;
    QCheckBox* m_boardShadow = nullptr;
    QCheckBox* m_chrome = nullptr;

    QComboBox* m_background = nullptr;
    QWidget* m_sourceList = nullptr;
    std::vector<CaptureSourceChange> m_sourcesShown;
    std::vector<QToolButton*> m_sourceButtons;
    std::vector<QLabel*> m_sourceSizes;

    // What shows every bound control again.
    std::vector<std::function<void()>> m_refreshers;
};

}  // namespace rendivo
