// The built application on a private X server: the Video tab of a take with
// recorded annotations, scrolled to its annotations group, and the detail
// editor of a pen stroke selected in the group's list.
#include "EditorAppSupport.h"

#include "model/AnnotationPresets.h"
#include "projectfixture/ProjectFixture.h"
#include "storage/ProjectPackage.h"

#include <QImage>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Places in the inspector of the default window with the default fonts.
constexpr QPoint kInspectorMiddle{1000, 400};
constexpr int kScrollSteps = 30;  // more than the tab is long
constexpr QPoint kFirstAnnotationRow{963, 600};

LiveAnnotationItem annotationMark(LiveAnnotationItem::Kind kind, double t, std::vector<NormalizedPoint> points,
                                  WhiteboardColor color) {
    LiveAnnotationItem item;
    item.kind = kind;
    item.t = t;
    item.points = std::move(points);
    item.color = color;
    return item;
}

TEST(VideoTabAppTest, ShowsTheAnnotationsAndTheDetailsOfASelectedStroke) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    const QString folder = app.libraryPath() + QStringLiteral("/Projects/Annotated");
    TakeLayout layout;
    layout.size = QSize(640, 360);
    layout.duration = 4;
    layout.codec = VideoCodec::H264;
    layout.camera = true;
    RecordingProject project = writeProject(folder, layout);
    project.name = QStringLiteral("Annotated");

    // Preset colours, so that the detail editor rings the stroke's swatch.
    const WhiteboardColor red = AnnotationPresets::colorPresets[1].color;
    LiveAnnotationDocument annotations;
    LiveAnnotationItem stroke = annotationMark(LiveAnnotationItem::Kind::pen, 0.2,
                                               {{0.2, 0.3}, {0.3, 0.35}, {0.4, 0.3}, {0.5, 0.4}}, red);
    stroke.width = 0.006;
    annotations.items.push_back(stroke);
    annotations.items.push_back(annotationMark(LiveAnnotationItem::Kind::arrow, 0.8, {{0.6, 0.7}, {0.75, 0.55}},
                                               AnnotationPresets::colorPresets[4].color));
    LiveAnnotationItem box = annotationMark(LiveAnnotationItem::Kind::rectangle, 1.4, {{0.55, 0.2}, {0.8, 0.4}},
                                            AnnotationPresets::colorPresets[2].color);
    box.end = 3.0;
    annotations.items.push_back(box);
    LiveAnnotationItem label = annotationMark(LiveAnnotationItem::Kind::text, 1.9, {{0.1, 0.75}}, red);
    label.text = QStringLiteral("Look here");
    annotations.items.push_back(label);
    LiveAnnotationClear clear;
    clear.t = 3.0;
    annotations.clears.push_back(clear);
    ProjectPackage(folder).saveAnnotations(annotations);
    project.media.annotations = QStringLiteral("annotations.json");
    saveProject(folder, project);

    QProcess& run = app.launch();
    const xcb_window_t window = openFirstTake(app, run, project.name);
    ASSERT_NE(window, 0u);

    // The editor opens on the Video tab, so the click normally changes
    // nothing on screen: it only makes sure; wait for whatever it redraws.
    app.clickAt(window, QPoint(kVideoTabX, kInspectorTabsY));
    RunningApp::settle();
    app.waitForStill();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("video-tab")).isEmpty());

    // The annotations group lies below the webcam, cursor and zoom groups.
    for (int step = 0; step < kScrollSteps; ++step)
        app.clickAt(window, kInspectorMiddle, 5);
    RunningApp::settle(500);
    const QImage list = app.waitForStill();
    app.saveScreenshot(QStringLiteral("video-tab-annotations"));

    app.clickAt(window, kFirstAnnotationRow);
    app.waitForChange(list);  // the row selected
    // The detail editor opens under the row, past the bottom.
    for (int step = 0; step < kScrollSteps; ++step)
        app.clickAt(window, kInspectorMiddle, 5);
    EXPECT_NE(app.waitForChange(list), list) << "the row's selection opened the detail editor";
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("video-tab-stroke-detail")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test
