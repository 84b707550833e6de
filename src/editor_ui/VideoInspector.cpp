/*
 * Builds the editor's video inspector as a column of groups (webcam, cursor, zoom, whiteboard,
 * annotations, sources) whose controls write into the project through EditorModel::modifyProject.
 * Each bound control registers a refresher in m_refreshers. showProject runs every refresher on
 * each project, build or events change, then recomputes visibility and enabled states. The zoom
 * marker and source lists are rebuilt only when their contents differ from the copies last shown.
 * The annotations group follows its own signal, through showAnnotations.
 */
#include "editor_ui/VideoInspector.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AnnotationsInspectorGroup.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorControls.h"
#include "editor_ui/TimelineGestures.h"
#include "model/TimeText.h"
#include "recording_ui/CornerPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace rendivo {

namespace {

constexpr int kTabGroupSpacing = 0;
constexpr int kRowSpacing = 6;
constexpr int kListSpacing = 2;

QString shapeTitle(const WebcamShape& shape) {
    // Anything other than circle is titled "Rounded"; the shape picker offers only circle and
    // roundedRectangle.
    return shape == WebcamShape::circle ? QStringLiteral("Circle") : QStringLiteral("Rounded");
}

QVBoxLayout* listLayout(QWidget* list) {
    // The list widget takes the new layout as its own; rows added later stack with no margins and
    // kListSpacing between them.
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kListSpacing);
    return layout;
}

// Empties a list whose rows may be deleting themselves from a click.
void clearList(QWidget* list) {
    // takeAt(0) detaches items front to back until the layout is empty. Each widget is hidden at
    // once so it leaves the view now, but is deleted later because the button whose click led here
    // may still be running its handler.
    while (QLayoutItem* item = list->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the layout item frees only the wrapper; the widget itself goes through
        // deleteLater.
        delete item;
    }
}

// Both widgets move into a new row widget, held to the left by the trailing stretch; the caller
// adds the row to its own layout.
QWidget* twoInARow(QWidget* first, QWidget* second, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch(1);
    first->setParent(row);
    second->setParent(row);
    return row;
}

}  // namespace

// Field is a callable that returns a reference into a project. The same callable writes the
// toggled value inside modifyProject and reads the model's value back for the refresher. The
// refresher goes through setCheckedQuietly rather than setChecked, keeping a refresh apart from a
// user toggle.
template <class Field>
QCheckBox* VideoInspector::boundToggle(const QString& title, Field field, QWidget* parent) {
    auto* box = makeInspectorToggle(title, parent);
    connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { m_editor.modifyProject([&](RecordingProject& p) { field(p) = on; }); });
    m_refreshers.push_back([this, box, field] { setCheckedQuietly(box, field(m_editor.project())); });
    return box;
}

template <class Field>
LabeledSlider* VideoInspector::boundSlider(const QString& label, Field field, double minimum, double maximum,
                                           double step, const char* format, double scale, QWidget* parent) {
    // The slider gets a getter and setter pair over one field, plus a formatter that multiplies by
    // scale before formatting. For example, a webcam size of 0.25 with scale 100 and "%.0f%%"
    // shows "25%".
    auto* made = new LabeledSlider(
        label,
        {[this, field] { return double(field(m_editor.project())); },
         [this, field](double v) { m_editor.modifyProject([&](RecordingProject& p) { field(p) = v; }); }},
        minimum, maximum, step, [format, scale](double v) { return QString::asprintf(format, v * scale); }, parent);
    // The refresher only asks the slider to refresh; the slider holds the getter built above.
    m_refreshers.push_back([made] { made->refresh(); });
    return made;
}

template <class Field>
QWidget* VideoInspector::boundPicker(const QString& title, const QStringList& labels, Field field,
                                     QComboBox** picker, QWidget* parent) {
    using Value = std::decay_t<decltype(field(m_editor.project()))>;
    QWidget* row = makePickerRow(
        title, labels, picker,
        [this, field](int index) { m_editor.modifyProject([&](RecordingProject& p) { field(p) = Value(index); }); },
        parent);
    // makePickerRow stores the combo it creates through `picker`, so the box can only be read
    // after that call.
    QComboBox* box = *picker;
    m_refreshers.push_back([this, box, field] { setComboValueQuietly(box, int(field(m_editor.project()))); });
    return row;
}

// The groups appear in the order of these calls, with annotations between whiteboard and sources.
VideoInspector::VideoInspector(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("videoInspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTabGroupSpacing);
    buildWebcam(column);
    buildCursor(column);
    buildZoom(column);
    buildWhiteboard(column);
    m_annotationsGroup = new AnnotationsInspectorGroup(editor, this);
    column->addWidget(m_annotationsGroup);
    buildSources(column);

    // Project, build and events changes all rerun the whole of showProject, since visibility and
    // enabled states draw on all three.
    connect(&editor, &EditorModel::projectChanged, this, &VideoInspector::showProject);
    connect(&editor, &EditorModel::builtChanged, this, &VideoInspector::showProject);
    connect(&editor, &EditorModel::eventsChanged, this, &VideoInspector::showProject);
    connect(&editor, &EditorModel::annotationsChanged, this, &VideoInspector::showAnnotations);
    // Running both once here makes every control start from the model's current state.
    showProject();
    showAnnotations();
}

// For example, a single source at 1920×1080 in a 1920×1080 project keeps the group hidden, while a
// timeline change to 1280×720 shows it.
bool VideoInspector::showsSources(const RecordingProject& project) {
    if (project.sources.size() > 1)
        return true;
    const std::vector<CaptureSourceChange> timeline = project.sourceTimeline();
    return std::any_of(timeline.begin(), timeline.end(), [&](const CaptureSourceChange& change) {
        return change.pixelWidth != project.source.pixelWidth || change.pixelHeight != project.source.pixelHeight;
    });
}

void VideoInspector::buildWebcam(QVBoxLayout* column) {
    m_webcamGroup = new InspectorGroup(QStringLiteral("Webcam"), QString(), true, this);
    m_webcamGroup->setObjectName(QStringLiteral("webcamGroup"));
    QWidget* content = m_webcamGroup->content();
    // The note and the controls are siblings; showProject shows exactly one of them, depending on
    // whether the build has a camera track.
    m_noWebcam = new Note(QStringLiteral("This recording has no webcam."), content);
    m_webcamGroup->contentLayout()->addWidget(m_noWebcam);

    m_webcamControls = new QWidget(content);
    auto* controls = new QVBoxLayout(m_webcamControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(m_webcamGroup->contentLayout()->spacing());
    // The generic lambda returns a reference, so boundToggle can both assign through it and read
    // it.
    m_showWebcam = boundToggle(QStringLiteral("Show webcam"), [](auto& p) -> auto& { return p.edit.webcam.enabled; },
                               m_webcamControls);
    controls->addWidget(m_showWebcam);

    auto* placement = new QHBoxLayout;
    placement->setSpacing(kWebcamRowSpacing);
    m_shape = new RendivoSegmentedControl(m_webcamControls);
    m_shape->setAccessibleName(QStringLiteral("Shape"));
    m_shape->setOptions(RendivoSegmentedControl::makeOptions<WebcamShape>(
        {WebcamShape::circle, WebcamShape::roundedRectangle}, &shapeTitle));
    // The width is kShapePickerWidth unless the options' size hint is wider.
    m_shape->setFixedWidth(std::max(kShapePickerWidth, m_shape->sizeHint().width()));
    // Shape and corner are wired by hand rather than through a bound helper; showProject sets
    // their displayed values instead of a refresher.
    connect(m_shape, &RendivoSegmentedControl::activated, this, [this](const QVariant& value) {
        const auto shape = value.value<WebcamShape>();
        m_editor.modifyProject([shape](RecordingProject& p) { p.edit.webcam.shape = shape; });
    });
    // The starting corner is replaced by the project's corner at the first showProject.
    m_corner = new CornerPicker(Corner::bottomRight, m_webcamControls);
    m_corner->setAccessibleName(QStringLiteral("Corner"));
    connect(m_corner, &CornerPicker::cornerChanged, this, [this](Corner corner) {
        m_editor.modifyProject([corner](RecordingProject& p) { p.edit.webcam.corner = corner; });
    });
    placement->addWidget(m_shape, 0, Qt::AlignVCenter);
    placement->addWidget(m_corner, 0, Qt::AlignVCenter);
    placement->addStretch(1);
    controls->addLayout(placement);

    // The range 0.12–0.5 in steps of 0.01 displays as 12% to 50%.
    m_webcamSize = boundSlider(QStringLiteral("Size"), [](auto& p) -> auto& { return p.edit.webcam.size; }, 0.12, 0.5,
                               0.01, "%.0f%%", 100, m_webcamControls);
    controls->addWidget(m_webcamSize);
    m_mirror = boundToggle(QStringLiteral("Mirror"), [](auto& p) -> auto& { return p.edit.webcam.mirrored; },
                           m_webcamControls);
    m_webcamShadow = boundToggle(QStringLiteral("Shadow"), [](auto& p) -> auto& { return p.edit.webcam.shadow; },
                                 m_webcamControls);
    controls->addWidget(twoInARow(m_mirror, m_webcamShadow, m_webcamControls));
    // Starts empty; showProject fills it with one of two texts, depending on whether the recording
    // has scene layouts.
    m_webcamNote = new Note(QString(), m_webcamControls);
    controls->addWidget(m_webcamNote);
    m_webcamGroup->contentLayout()->addWidget(m_webcamControls);
    column->addWidget(m_webcamGroup);
}

void VideoInspector::buildCursor(QVBoxLayout* column) {
    m_cursorGroup = new InspectorGroup(QStringLiteral("Cursor & Clicks"), QString(), true, this);
    m_cursorGroup->setObjectName(QStringLiteral("cursorGroup"));
    QWidget* content = m_cursorGroup->content();
    QVBoxLayout* layout = m_cursorGroup->contentLayout();
    m_highlight = boundToggle(QStringLiteral("Highlight cursor"),
                              [](auto& p) -> auto& { return p.edit.cursor.highlightEnabled; }, content);
    // Scale 1000 turns the range 0.02–0.1 into displayed values of 20 to 100.
    m_highlightSize = boundSlider(QStringLiteral("Highlight size"),
                                  [](auto& p) -> auto& { return p.edit.cursor.highlightSize; }, 0.02, 0.1, 0.005,
                                  "%.0f", 1000, content);
    m_clickRipple = boundToggle(QStringLiteral("Click ripple"),
                                [](auto& p) -> auto& { return p.edit.cursor.clickEffectsEnabled; }, content);
    m_shortcuts = boundToggle(QStringLiteral("Show pressed shortcuts"),
                              [](auto& p) -> auto& { return p.edit.keyboardOverlay.enabled; }, content);
    // Key presses are captured through the X Input extension here.
    m_shortcutsNote = new Note(QStringLiteral("Shortcut capture needs the X Input extension while recording."), content);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_highlight, m_highlightSize, m_clickRipple, m_shortcuts,
                                                           m_shortcutsNote})
        layout->addWidget(widget);
    column->addWidget(m_cursorGroup);
}

void VideoInspector::buildZoom(QVBoxLayout* column) {
    m_zoomGroup = new InspectorGroup(QStringLiteral("Zoom"), QString(), true, this);
    m_zoomGroup->setObjectName(QStringLiteral("zoomGroup"));
    QWidget* content = m_zoomGroup->content();
    QVBoxLayout* layout = m_zoomGroup->contentLayout();
    m_autoZoom = boundToggle(QStringLiteral("Zoom in around clicks"),
                             [](auto& p) -> auto& { return p.edit.zoom.autoZoomEnabled; }, content);
    // Strength shows as a multiplier (for example "1.3×"); hold shows in seconds, from 0.8 to 6.0.
    m_strength = boundSlider(QStringLiteral("Strength"), [](auto& p) -> auto& { return p.edit.zoom.strength; }, 1.3,
                             3.0, 0.1, "%.1f×", 1, content);
    m_hold = boundSlider(QStringLiteral("Hold"), [](auto& p) -> auto& { return p.edit.zoom.holdDuration; }, 0.8, 6.0,
                         0.1, "%.1f s", 1, content);
    layout->addWidget(m_autoZoom);
    layout->addWidget(m_strength);
    layout->addWidget(m_hold);

    auto* addRow = new QHBoxLayout;
    m_addMarker = makeTextButton(QStringLiteral("Add zoom marker at playhead"), RendivoTextStyle::callout, content);
    m_addMarker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addMarker->setIcon(secondarySymbolIcon(QStringLiteral("plus.magnifyingglass"), kSmallSymbolSide, this));
    // The same model operation as the transport bar's zoom marker button.
    connect(m_addMarker, &QToolButton::clicked, this, [this] { m_editor.addZoomMarkerAtPlayhead(); });
    // The text is filled by showZoomMarkers on every project refresh.
    m_markerCount = makeStyledLabel(QString(), RendivoTextStyle::caption, RendivoPalette::secondaryText(this), content);
    addRow->addWidget(m_addMarker, 0, Qt::AlignVCenter);
    addRow->addStretch(1);
    addRow->addWidget(m_markerCount, 0, Qt::AlignVCenter);
    layout->addLayout(addRow);
    m_markerList = new QWidget(content);
    listLayout(m_markerList);
    layout->addWidget(m_markerList);
    column->addWidget(m_zoomGroup);
}

void VideoInspector::buildWhiteboard(QVBoxLayout* column) {
    m_whiteboardGroup = new InspectorGroup(QStringLiteral("Whiteboard"), QString(), true, this);
    m_whiteboardGroup->setObjectName(QStringLiteral("whiteboardGroup"));
    QWidget* content = m_whiteboardGroup->content();
    QVBoxLayout* layout = m_whiteboardGroup->contentLayout();
    m_showWhiteboard = boundToggle(QStringLiteral("Show whiteboard"),
                                   [](auto& p) -> auto& { return p.edit.whiteboard.enabled; }, content);
    layout->addWidget(m_showWhiteboard);
    // The picker's index 0 and 1 become the whiteboard layout values 0 and 1, in the order of
    // these labels.
    layout->addWidget(boundPicker(QStringLiteral("Layout"),
                                  {QStringLiteral("Fill the frame"), QStringLiteral("Where it was on screen")},
                                  [](auto& p) -> auto& { return p.edit.whiteboard.layout; }, &m_layout, content));
    m_dim = boundToggle(QStringLiteral("Dim the screen behind"),
                        [](auto& p) -> auto& { return p.edit.whiteboard.dimBackground; }, content);
    m_fill = boundSlider(QStringLiteral("Size"), [](auto& p) -> auto& { return p.edit.whiteboard.fillFraction; }, 0.7,
                         1.0, 0.02, "%.0f%%", 100, content);
    layout->addWidget(m_dim);
    layout->addWidget(m_fill);
    m_border = boundToggle(QStringLiteral("Rounded border"), [](auto& p) -> auto& { return p.edit.whiteboard.border; },
                           content);
    m_boardShadow = boundToggle(QStringLiteral("Shadow"), [](auto& p) -> auto& { return p.edit.whiteboard.shadow; },
                                content);
    layout->addWidget(twoInARow(m_border, m_boardShadow, content));
    // Visible only when a recorded whiteboard frame carries a canvas; showProject decides this.
    m_chrome = boundToggle(QStringLiteral("Include toolbar and image tray"),
                           [](auto& p) -> auto& { return p.edit.whiteboard.showChrome; }, content);
    layout->addWidget(m_chrome);
    column->addWidget(m_whiteboardGroup);
}

void VideoInspector::buildSources(QVBoxLayout* column) {
    m_sourcesGroup = new InspectorGroup(QStringLiteral("Sources"), QString(), true, this);
    m_sourcesGroup->setObjectName(QStringLiteral("sourcesGroup"));
    QWidget* content = m_sourcesGroup->content();
    QVBoxLayout* layout = m_sourcesGroup->contentLayout();
    // Index 0 and 1 map to the background field's values 0 and 1, in label order.
    layout->addWidget(boundPicker(QStringLiteral("Background"),
                                  {QStringLiteral("Dark"), QStringLiteral("Blurred source")},
                                  [](auto& p) -> auto& { return p.edit.sources.background; }, &m_background, content));
    layout->addWidget(
        new Note(QStringLiteral("Sources with a different size are fitted into the project canvas without stretching."),
                 content));
    m_sourceList = new QWidget(content);
    listLayout(m_sourceList);
    layout->addWidget(m_sourceList);
    column->addWidget(m_sourcesGroup);
}

void VideoInspector::showProject() {
    // Refreshers run first, so the bound controls hold the model's values before the states below
    // are derived from the same project.
    for (const auto& refresh : m_refreshers)
        refresh();
    const RecordingProject& project = m_editor.project();
    const EditDecisions& edit = project.edit;
    const RecordingEvents& events = m_editor.events();
    const auto& built = m_editor.built();

    // A camera needs both a built result and a camera track id in it.
    const bool hasWebcam = built && built->cameraTrackID;
    m_webcamGroup->setSubtitle(hasWebcam ? QString() : QStringLiteral("no webcam track"));
    m_noWebcam->setVisible(!hasWebcam);
    m_webcamControls->setVisible(hasWebcam);
    // When the recording has webcam layouts from scenes, the corner picker and the size slider are
    // disabled whatever the webcam toggle says.
    const bool sceneLayouts = !events.webcamLayouts.empty();
    const bool webcamOn = edit.webcam.enabled;
    m_shape->setSelection(QVariant::fromValue(edit.webcam.shape));
    m_shape->setEnabled(webcamOn);
    m_corner->setCorner(edit.webcam.corner);
    m_corner->setEnabled(webcamOn && !sceneLayouts);
    m_webcamSize->setEnabled(!sceneLayouts);
    m_mirror->setEnabled(webcamOn);
    m_webcamShadow->setEnabled(webcamOn);
    m_webcamNote->setText(sceneLayouts ? QStringLiteral("Scenes placed the webcam while recording; its corner and "
                                                        "size follow the scene changes on the timeline.")
                                       : QStringLiteral("Drag the webcam in the preview to another corner."));

    m_highlightSize->setEnabled(edit.cursor.highlightEnabled);
    // The shortcut toggle only works if keyboard capture was on while recording; otherwise the
    // note explaining that requirement is shown.
    m_shortcuts->setEnabled(events.keyboardCaptureEnabled);
    m_shortcutsNote->setVisible(!events.keyboardCaptureEnabled);

    showZoomMarkers();

    // The whole whiteboard group hides unless the build has a whiteboard track.
    m_whiteboardGroup->setVisible(built && built->whiteboardTrackID);
    m_layout->setEnabled(edit.whiteboard.enabled);
    // The dimming toggle and size slider apply only to the fill layout, so they hide for any other
    // layout.
    const bool fill = edit.whiteboard.layout == WhiteboardLayout::fill;
    m_dim->setVisible(fill);
    m_fill->setVisible(fill);
    m_chrome->setVisible(std::any_of(events.whiteboardFrames.begin(), events.whiteboardFrames.end(),
                                     [](const WhiteboardFrameSample& frame) { return frame.canvas.has_value(); }));

    showSources();
}

void VideoInspector::showAnnotations() {
    const auto& document = m_editor.annotations();
    // Shown only for an annotation document with at least one item or one clear.
    m_annotationsGroup->setVisible(document && (!document->items.empty() || !document->clears.empty()));
}

void VideoInspector::showZoomMarkers() {
    const std::vector<ZoomMarker>& markers = m_editor.project().zoomMarkers;
    // The count updates on every call; the rows below are rebuilt only when the markers differ
    // from the copy last shown, so an unchanged list keeps its widgets.
    m_markerCount->setText(QString::number(qlonglong(markers.size())) + QStringLiteral(" manual"));
    if (markers == m_markersShown)
        return;
    m_markersShown = markers;
    // The button pairs are dropped before their rows are scheduled for deletion, so
    // m_markerButtons never holds buttons of old rows.
    m_markerButtons.clear();
    clearList(m_markerList);
    for (const ZoomMarker& marker : markers) {
        auto* row = new QWidget(m_markerList);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* seek = makeTextButton(formatTimeTenths(marker.time), RendivoTextStyle::caption, row);
        seek->setFont(equalDigitsFont(seek->font()));
        // Time and id are captured by value, since the marker vector can be replaced before the
        // click.
        const double time = marker.time;
        connect(seek, &QToolButton::clicked, this, [this, time] { TimelineGestures::startSeek(m_editor, time); });
        auto* remove = makeSymbolButton(QStringLiteral("xmark"), QStringLiteral("Delete zoom marker"), kMiniSymbolSide,
                                        SymbolRole::destructive, row);
        const QUuid id = marker.id;
        // Deleting may lead back here through the model's project change and clear this row while
        // its own click is still running, which is why clearList defers deletion.
        connect(remove, &QToolButton::clicked, this, [this, id] { m_editor.deleteZoomMarker(id); });
        layout->addWidget(seek);
        layout->addStretch(1);
        layout->addWidget(remove);
        m_markerList->layout()->addWidget(row);
        m_markerButtons.emplace_back(seek, remove);
    }
}

void VideoInspector::showSources() {
    const RecordingProject& project = m_editor.project();
    const bool shown = showsSources(project);
    m_sourcesGroup->setVisible(shown);
    m_sourcesGroup->setSubtitle(
        QString::number(std::max<qsizetype>(0, qsizetype(project.sources.size()) - 1)) + QStringLiteral(" switches"));
    // Rows are rebuilt only when the source entries differ from the copy last shown.
    if (project.sources == m_sourcesShown)
        return;
    m_sourcesShown = project.sources;
    m_sourceButtons.clear();
    m_sourceSizes.clear();
    clearList(m_sourceList);
    for (const CaptureSourceChange& change : project.sources) {
        auto* row = new QWidget(m_sourceList);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kRowSpacing);
        layout->addWidget(makeSymbolLabel(QStringLiteral("arrow.left.arrow.right"), kSmallSymbolSide,
                                          RendivoPalette::secondaryText(this), row));
        // Each row reads as the formatted time, two spaces, then the source's label; a click seeks
        // to that time.
        auto* seek = makeTextButton(formatTime(change.t) + QStringLiteral("  ") + change.label(),
                                    RendivoTextStyle::caption, row);
        const double t = change.t;
        connect(seek, &QToolButton::clicked, this, [this, t] { TimelineGestures::startSeek(m_editor, t); });
        // The size uses the multiplication sign U+00D7, giving for example "1920×1080".
        auto* size = makeStyledLabel(QString::number(change.pixelWidth) + QChar(0x00D7) +
                                         QString::number(change.pixelHeight),
                                     RendivoTextStyle::caption2, RendivoPalette::tertiaryText(this), row);
        layout->addWidget(seek);
        layout->addStretch(1);
        layout->addWidget(size);
        m_sourceList->layout()->addWidget(row);
        m_sourceButtons.push_back(seek);
        m_sourceSizes.push_back(size);
    }
}

}  // namespace rendivo

#include "moc_VideoInspector.cpp"
