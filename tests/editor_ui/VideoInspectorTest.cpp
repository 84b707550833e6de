/*
 * Tests for the VideoInspector panel, built over the EditorFixture's model with either an unloaded
 * in-memory project or a written take loaded from disk. They check which groups and controls are
 * visible or enabled for the recording's tracks and events: webcam, scene layouts, key capture,
 * whiteboard frames, capture sources and annotations. They also check that each control writes its
 * field of the project edit, and that the view follows edits made directly on the model.
 * Parameterized suites cover the value sliders and the capture-source group from tables of cases.
 */
#include "app/RendivoSegmentedControl.h"
#include "editor/EditorFixture.h"
#include "editor_ui/AnnotationsInspectorGroup.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/VideoInspector.h"
#include "recording_ui/CornerPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string_view>

namespace rendivo::test {
namespace {

class VideoInspectorTest : public EditorFixture {
protected:
    // A loaded take with a webcam (and a whiteboard when asked); false when it did not load.
    bool openTakeWithWebcam(RecordingEvents events = {}, bool whiteboard = false) {
        TakeLayout layout;
        layout.duration = 1;
        layout.frameRate = 10;
        layout.camera = true;
        layout.whiteboard = whiteboard;
        layout.events = std::move(events);
        // openAndLoad both opens and loads, so the model a test then hands to the view already has
        // its webcam track built.
        return openAndLoad(writeTake(layout));
    }

    // One scene-layout sample at time 0, placing the webcam top-left at size 0.3; its presence is
    // what makes the inspector treat corner and size as fixed by the recording.
    static RecordingEvents eventsWithSceneLayouts() {
        RecordingEvents events;
        events.webcamLayouts = {WebcamLayoutSample{0, WebcamLayout{Corner::topLeft, 0.3}}};
        return events;
    }

    // Builds a capture-source change at time t with the given pixel size; the title and file
    // derive from t. For example, t = 4 gives "Display 4" and "screen-4.mov", while t = 0 gives
    // "screen.mov".
    static CaptureSourceChange source(double t, int width, int height) {
        CaptureSourceChange change;
        change.t = t;
        change.pixelWidth = width;
        change.pixelHeight = height;
        change.windowTitle = QStringLiteral("Display %1").arg(t);
        change.file = t == 0 ? QStringLiteral("screen.mov") : QStringLiteral("screen-%1.mov").arg(t);
        return change;
    }

    // Setting the index alone does not emit activated, which Qt sends only for user choices. The
    // signal is therefore emitted by hand to reach the inspector's handler the way a user pick
    // would.
    static void chooseInCombo(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

// Opening without loading leaves no webcam track built, so the webcam group shows only its note.
// The cursor and zoom groups stay visible while the whiteboard group is hidden.
TEST_F(VideoInspectorTest, WithoutAWebcamTrackTheGroupHoldsOnlyTheNote) {
    open(memoryProject(10));  // never loaded: nothing is built
    VideoInspector view(*model);
    view.show();
    EXPECT_EQ(view.webcamGroup()->subtitleLabel()->text(), QStringLiteral("no webcam track"));
    EXPECT_TRUE(view.noWebcamNote()->isVisible());
    EXPECT_EQ(view.noWebcamNote()->text(), QStringLiteral("This recording has no webcam."));
    EXPECT_FALSE(view.webcamControls()->isVisible());
    EXPECT_TRUE(view.cursorGroup()->isVisible());
    EXPECT_TRUE(view.zoomGroup()->isVisible());
    EXPECT_FALSE(view.whiteboardGroup()->isVisible());
}

// The take has a camera and a whiteboard, yet before load the inspector looks like the no-webcam
// case. Once load completes, the same view switches to the webcam controls and shows the
// whiteboard group without being rebuilt.
TEST_F(VideoInspectorTest, WhileLoadingTheGroupsWaitAndFollowTheFirstBuild) {
    TakeLayout layout;
    layout.duration = 1;
    layout.frameRate = 10;
    layout.camera = true;
    layout.whiteboard = true;
    open(writeTake(layout));
    VideoInspector view(*model);
    view.show();
    EXPECT_EQ(view.webcamGroup()->subtitleLabel()->text(), QStringLiteral("no webcam track"));
    EXPECT_FALSE(view.webcamControls()->isVisible());
    EXPECT_FALSE(view.whiteboardGroup()->isVisible());

    QCoro::waitFor(model->load());
    ASSERT_TRUE(model->isReady());
    EXPECT_FALSE(view.webcamGroup()->subtitleLabel()->isVisible());
    EXPECT_TRUE(view.webcamControls()->isVisible());
    EXPECT_FALSE(view.noWebcamNote()->isVisible());
    EXPECT_TRUE(view.whiteboardGroup()->isVisible());
}

// Recorded scene layouts disable the corner picker and size slider regardless of Show webcam.
// Shape, mirror and shadow stay enabled only while Show webcam is on, and turning it off writes
// enabled = false into the edit.
TEST_F(VideoInspectorTest, SceneLayoutsFixCornerAndSizeWhileShowWebcamGovernsTheRest) {
    ASSERT_TRUE(openTakeWithWebcam(eventsWithSceneLayouts()));
    VideoInspector view(*model);
    view.show();
    ASSERT_TRUE(view.showWebcamToggle()->isChecked());
    EXPECT_FALSE(view.cornerPicker()->isEnabled());
    EXPECT_FALSE(view.webcamSizeSlider()->isEnabled());
    EXPECT_TRUE(view.shapePicker()->isEnabled());
    EXPECT_TRUE(view.mirrorToggle()->isEnabled());
    EXPECT_TRUE(view.webcamShadowToggle()->isEnabled());
    EXPECT_TRUE(view.webcamNote()->text().startsWith(QStringLiteral("Scenes placed the webcam while recording")));

    view.showWebcamToggle()->click();
    EXPECT_FALSE(model->project().edit.webcam.enabled);
    EXPECT_FALSE(view.shapePicker()->isEnabled());
    EXPECT_FALSE(view.mirrorToggle()->isEnabled());
    EXPECT_FALSE(view.webcamShadowToggle()->isEnabled());
    EXPECT_FALSE(view.cornerPicker()->isEnabled());
}

// Without scene layouts the corner picker is enabled and follows Show webcam like shape, mirror
// and shadow. The size slider stays enabled even with the webcam hidden.
TEST_F(VideoInspectorTest, ShowWebcamOffDisablesShapeCornerAndCheckboxesButNotSize) {
    ASSERT_TRUE(openTakeWithWebcam());
    VideoInspector view(*model);
    view.show();
    EXPECT_EQ(view.webcamNote()->text(), QStringLiteral("Drag the webcam in the preview to another corner."));
    EXPECT_TRUE(view.cornerPicker()->isEnabled());
    view.showWebcamToggle()->click();
    for (QWidget* control : std::initializer_list<QWidget*>{view.shapePicker(), view.cornerPicker(),
                                                            view.mirrorToggle(), view.webcamShadowToggle()})
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    EXPECT_TRUE(view.webcamSizeSlider()->isEnabled());

    // The corner and shape pickers write the edit.
    view.showWebcamToggle()->click();
    // The webcam was switched back on just above, so the corner picker is enabled and accepts the
    // click.
    QTest::mouseClick(view.cornerPicker()->button(Corner::topLeft), Qt::LeftButton);
    EXPECT_EQ(model->project().edit.webcam.corner, Corner::topLeft);
    // The shape picker is driven by emitting its activated signal with the shape as a QVariant;
    // the selectionAs check shows that the picker's own selection follows the edit.
    emit view.shapePicker()->activated(QVariant::fromValue(WebcamShape::roundedRectangle));
    EXPECT_EQ(model->project().edit.webcam.shape, WebcamShape::roundedRectangle);
    EXPECT_EQ(view.shapePicker()->selectionAs<WebcamShape>(), WebcamShape::roundedRectangle);
}

// One slider row: the accessor returning the slider, and a function giving a reference to the edit
// field, so one lambda both sets and reads it. It also holds the starting value with its label
// text, the number of slider units to move, and the value expected after the move.
struct SliderCase {
    std::string_view name;
    LabeledSlider* (VideoInspector::*slider)() const;
    std::function<double&(RecordingProject&)> field;
    double value;
    QString text;
    int stepsUp;  // one drag step from `value`
    double afterStep;
};

// Each row implies its slider's unit. Webcam size goes from 0.24 to 0.25, so 0.01 per unit;
// highlight size from 0.045 to 0.05, so 0.005. Strength drops from 1.8 to 1.7 over -1 unit and
// hold rises from 2.4 to 2.6 over 2 units, so 0.1 each. Whiteboard size goes from 0.94 to 0.96, so
// 0.02.
const SliderCase kSliderCases[] = {
    {"WebcamSize", &VideoInspector::webcamSizeSlider, [](RecordingProject& p) -> double& { return p.edit.webcam.size; },
     0.24, QStringLiteral("24%"), 1, 0.25},
    {"HighlightSize", &VideoInspector::highlightSizeSlider,
     [](RecordingProject& p) -> double& { return p.edit.cursor.highlightSize; }, 0.045, QStringLiteral("45"), 1, 0.05},
    {"Strength", &VideoInspector::strengthSlider, [](RecordingProject& p) -> double& { return p.edit.zoom.strength; },
     1.8, QStringLiteral("1.8×"), -1, 1.7},
    {"Hold", &VideoInspector::holdSlider, [](RecordingProject& p) -> double& { return p.edit.zoom.holdDuration; }, 2.4,
     QStringLiteral("2.4 s"), 2, 2.6},
    {"WhiteboardSize", &VideoInspector::whiteboardSizeSlider,
     [](RecordingProject& p) -> double& { return p.edit.whiteboard.fillFraction; }, 0.94, QStringLiteral("94%"), 1,
     0.96},
};

class VideoInspectorSliders : public VideoInspectorTest, public ::testing::WithParamInterface<SliderCase> {};

// The model is opened but not loaded; the value is set through modifyProject before the view is
// built, so the label shows it from construction.
TEST_P(VideoInspectorSliders, ShowTheValueAndWriteEveryStepOfADrag) {
    const SliderCase& c = GetParam();
    open(memoryProject(10));
    model->modifyProject([&](RecordingProject& p) { c.field(p) = c.value; });
    VideoInspector view(*model);
    LabeledSlider* slider = (view.*c.slider)();
    EXPECT_EQ(slider->valueLabel()->text(), c.text);

    QSlider* bar = slider->slider();
    bar->setSliderDown(true);  // a drag: every value goes into the edit
    // Moving by stepsUp units writes the new value at once, and moving back restores the start to
    // within 1e-9.
    bar->setValue(bar->value() + c.stepsUp);
    RecordingProject project = model->project();
    EXPECT_NEAR(c.field(project), c.afterStep, 1e-9);
    bar->setValue(bar->value() - c.stepsUp);
    project = model->project();
    EXPECT_NEAR(c.field(project), c.value, 1e-9);
    bar->setSliderDown(false);
    // With the slider back at its start and released, the label shows the starting text again.
    EXPECT_EQ(slider->valueLabel()->text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Values, VideoInspectorSliders, ::testing::ValuesIn(kSliderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The highlight size slider is enabled only while the highlight is on. Without key capture the
// shortcuts toggle is disabled but still shows the edit's value, which stays true, beside a note.
TEST_F(VideoInspectorTest, HighlightSizeFollowsHighlightAndShortcutsKeepTheirValueWithoutKeyCapture) {
    open(memoryProject(10));  // the events of a take that captured no keys
    VideoInspector view(*model);
    view.show();
    EXPECT_TRUE(view.highlightSizeSlider()->isEnabled());
    view.highlightToggle()->click();
    EXPECT_FALSE(model->project().edit.cursor.highlightEnabled);
    EXPECT_FALSE(view.highlightSizeSlider()->isEnabled());

    EXPECT_FALSE(view.shortcutsToggle()->isEnabled());
    EXPECT_TRUE(view.shortcutsToggle()->isChecked());
    EXPECT_TRUE(model->project().edit.keyboardOverlay.enabled);
    EXPECT_TRUE(view.shortcutsNote()->isVisible());
    EXPECT_EQ(view.shortcutsNote()->text(), QStringLiteral("Shortcut capture needs the X Input extension while recording."));
    // Another view changing the value is still shown.
    model->modifyProject([](RecordingProject& p) { p.edit.keyboardOverlay.enabled = false; });
    EXPECT_FALSE(view.shortcutsToggle()->isChecked());
}

// With key capture recorded, the toggle is enabled, no note shows, and a click writes the overlay
// off.
TEST_F(VideoInspectorTest, ATakeWithKeyCaptureOffersShortcutsWithoutTheNote) {
    RecordingEvents events;
    events.keyboardCaptureEnabled = true;
    ASSERT_TRUE(openTakeWithWebcam(events));
    VideoInspector view(*model);
    view.show();
    EXPECT_TRUE(view.shortcutsToggle()->isEnabled());
    EXPECT_FALSE(view.shortcutsNote()->isVisible());
    view.shortcutsToggle()->click();
    EXPECT_FALSE(model->project().edit.keyboardOverlay.enabled);
}

// The only whiteboard frame has no canvas rect (its third field is empty), so the chrome toggle
// stays hidden. Layout index 1 is onScreen: it hides dim and size but keeps their stored false and
// 0.8, and index 0 shows them again with those values.
TEST_F(VideoInspectorTest, OnScreenLayoutHidesDimAndSizeKeepingTheirValues) {
    RecordingEvents events;
    events.whiteboardFrames = {WhiteboardFrameSample{0, NormalizedRect{0.1, 0.1, 0.5, 0.5}, std::nullopt}};
    ASSERT_TRUE(openTakeWithWebcam(events, /*whiteboard=*/true));
    model->modifyProject([](RecordingProject& p) {
        p.edit.whiteboard.dimBackground = false;
        p.edit.whiteboard.fillFraction = 0.8;
    });
    VideoInspector view(*model);
    view.show();
    ASSERT_TRUE(view.whiteboardGroup()->isVisible());
    EXPECT_TRUE(view.dimToggle()->isVisible());
    EXPECT_TRUE(view.whiteboardSizeSlider()->isVisible());
    EXPECT_FALSE(view.chromeToggle()->isVisible()) << "no recorded frame has a canvas";

    chooseInCombo(view.layoutPicker(), 1);
    EXPECT_EQ(model->project().edit.whiteboard.layout, WhiteboardLayout::onScreen);
    EXPECT_FALSE(view.dimToggle()->isVisible());
    EXPECT_FALSE(view.whiteboardSizeSlider()->isVisible());
    EXPECT_FALSE(model->project().edit.whiteboard.dimBackground);
    EXPECT_DOUBLE_EQ(model->project().edit.whiteboard.fillFraction, 0.8);

    chooseInCombo(view.layoutPicker(), 0);
    EXPECT_TRUE(view.dimToggle()->isVisible());
    EXPECT_FALSE(view.dimToggle()->isChecked());
    EXPECT_EQ(view.whiteboardSizeSlider()->valueLabel()->text(), QStringLiteral("80%"));

    // Only the layout picker follows "Show whiteboard".
    view.showWhiteboardToggle()->click();
    EXPECT_FALSE(model->project().edit.whiteboard.enabled);
    EXPECT_FALSE(view.layoutPicker()->isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{view.dimToggle(), view.whiteboardSizeSlider(),
                                                            view.borderToggle(), view.whiteboardShadowToggle()})
        EXPECT_TRUE(control->isEnabled()) << control->accessibleName().toStdString();
}

// The second sample records a canvas rect at 0.5 s, which is enough for the chrome toggle to show;
// clicking it sets showChrome.
TEST_F(VideoInspectorTest, ChromeToggleShowsWhenAFrameRecordedItsCanvas) {
    RecordingEvents events;
    events.whiteboardFrames = {WhiteboardFrameSample{0, NormalizedRect{0.1, 0.1, 0.5, 0.5}, std::nullopt},
                               WhiteboardFrameSample{0.5, NormalizedRect{0.1, 0.1, 0.5, 0.5},
                                                     NormalizedRect{0.15, 0.2, 0.4, 0.35}}};
    ASSERT_TRUE(openTakeWithWebcam(events, /*whiteboard=*/true));
    VideoInspector view(*model);
    view.show();
    EXPECT_TRUE(view.chromeToggle()->isVisible());
    view.chromeToggle()->click();
    EXPECT_TRUE(model->project().edit.whiteboard.showChrome);
}

// Markers are added at the playhead, at 6 s then at 2 s, and the rows list them by time regardless
// of insertion order. Each row is a pair: the first button seeks to the marker and the second
// removes it.
TEST_F(VideoInspectorTest, ZoomMarkersCountAndListInTimeOrder) {
    open(memoryProject(10));
    VideoInspector view(*model);
    view.show();
    EXPECT_EQ(view.zoomMarkerCount()->text(), QStringLiteral("0 manual"));
    EXPECT_TRUE(view.zoomMarkerRows().empty());

    QCoro::waitFor(model->seek(6));
    view.addZoomMarkerButton()->click();
    QCoro::waitFor(model->seek(2));
    view.addZoomMarkerButton()->click();
    EXPECT_EQ(view.zoomMarkerCount()->text(), QStringLiteral("2 manual"));
    ASSERT_EQ(view.zoomMarkerRows().size(), 2u);
    EXPECT_EQ(view.zoomMarkerRows()[0].first->text(), QStringLiteral("0:02.0"));
    EXPECT_EQ(view.zoomMarkerRows()[1].first->text(), QStringLiteral("0:06.0"));

    const std::size_t seeks = player->seeks().size();
    view.zoomMarkerRows()[1].first->click();
    ASSERT_EQ(player->seeks().size(), seeks + 1);
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 6);

    // Removing the first row deletes the 2 s marker, leaving the one at 6 s and updating both the
    // count and the rows.
    view.zoomMarkerRows()[0].second->click();
    ASSERT_EQ(model->project().zoomMarkers.size(), 1u);
    EXPECT_DOUBLE_EQ(model->project().zoomMarkers[0].time, 6);
    EXPECT_EQ(view.zoomMarkerCount()->text(), QStringLiteral("1 manual"));
    EXPECT_EQ(view.zoomMarkerRows().size(), 1u);
}

// One row of the capture-source table: the pixel sizes of the sources, whether the group should
// show, and its expected subtitle.
struct SourcesCase {
    std::string_view name;
    std::vector<std::pair<int, int>> sizes;  // one source per entry, 4 s apart
    bool shown;
    QString subtitle;
};

// A single 1920×1080 source and no sources at all keep the group hidden. A single 1280×720 source
// shows it with 0 switches, and two sources show 1, one fewer than the number of sources.
const SourcesCase kSourcesCases[] = {
    {"OneOfTheProjectsSize", {{1920, 1080}}, false, {}},
    {"Two", {{1920, 1080}, {1920, 1080}}, true, QStringLiteral("1 switches")},
    {"OneOfAnotherSize", {{1280, 720}}, true, QStringLiteral("0 switches")},
    {"None", {}, false, {}},
};

class VideoInspectorSources : public VideoInspectorTest, public ::testing::WithParamInterface<SourcesCase> {};

TEST_P(VideoInspectorSources, ShowTheGroupOnlyWhenSourcesDiffer) {
    const SourcesCase& c = GetParam();
    RecordingProject project = memoryProject(10);
    // Source i starts at 4·i seconds, so the second source in the Two case begins at 4 s.
    for (std::size_t i = 0; i < c.sizes.size(); ++i)
        project.sources.push_back(source(4.0 * double(i), c.sizes[i].first, c.sizes[i].second));
    open(project);
    VideoInspector view(*model);
    view.show();
    EXPECT_EQ(view.sourcesGroup()->isVisible(), c.shown);
    if (!c.shown)
        return;
    EXPECT_EQ(view.sourcesGroup()->subtitleLabel()->text(), c.subtitle);
    ASSERT_EQ(view.sourceButtons().size(), c.sizes.size());
    // A source button reads its start time, two spaces, then the source's label; the size label
    // reads width×height.
    EXPECT_EQ(view.sourceButtons()[0]->text(), QStringLiteral("0:00  ") + project.sources[0].label());
    EXPECT_EQ(view.sourceSizes()[0]->text(),
              QStringLiteral("%1×%2").arg(c.sizes[0].first).arg(c.sizes[0].second));
    const std::size_t seeks = player->seeks().size();
    // Clicking the last source's button issues exactly one seek to that source's start, 4 s in the
    // Two case.
    view.sourceButtons().back()->click();
    ASSERT_EQ(player->seeks().size(), seeks + 1);
    EXPECT_DOUBLE_EQ(player->seeks().back().time, project.sources.back().t);
}

INSTANTIATE_TEST_SUITE_P(Takes, VideoInspectorSources, ::testing::ValuesIn(kSourcesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Choosing index 1 writes blurred into the sources edit; setting dark directly on the model then
// updates the picker's shown text.
TEST_F(VideoInspectorTest, BackgroundPickerWritesTheSourcesEdit) {
    RecordingProject project = memoryProject(10);
    project.sources = {source(0, 1920, 1080), source(4, 1280, 720)};
    open(project);
    VideoInspector view(*model);
    chooseInCombo(view.backgroundPicker(), 1);
    EXPECT_EQ(model->project().edit.sources.background, SourceFitBackground::blurred);
    model->modifyProject([](RecordingProject& p) { p.edit.sources.background = SourceFitBackground::dark; });
    EXPECT_EQ(view.backgroundPicker()->currentText(), QStringLiteral("Dark"));
}

// The annotations group shows only when a document exists and holds at least one clear or one
// item; an empty document keeps it hidden.
TEST_F(VideoInspectorTest, AnnotationsGroupOnlyForADocumentWithItemsOrClears) {
    open(memoryProject(10));
    VideoInspector view(*model);
    view.show();
    EXPECT_FALSE(view.annotationsGroup()->isVisible()) << "no document";
    model->modifyAnnotations([](std::optional<LiveAnnotationDocument>& d) { d = LiveAnnotationDocument{}; });
    EXPECT_FALSE(view.annotationsGroup()->isVisible()) << "neither items nor clears";
    model->modifyAnnotations([](std::optional<LiveAnnotationDocument>& d) { d->clears.push_back({}); });
    EXPECT_TRUE(view.annotationsGroup()->isVisible());
    model->modifyAnnotations([](std::optional<LiveAnnotationDocument>& d) {
        d->clears.clear();
        d->items.push_back({});
    });
    EXPECT_TRUE(view.annotationsGroup()->isVisible());
}

}  // namespace
}  // namespace rendivo::test
