/*
 * Parameterised tests of PreviewGeometry's functions: fitting the video into an area, placing and
 * rounding the webcam handle, choosing the corner a drop falls in, and deciding when the handle
 * shows. One EditorFixture test also covers dropWebcamHandle writing the corner into the project.
 * Each table row carries its own name, which becomes its test name.
 */
#include "EditorFixture.h"

#include "editor/PreviewGeometry.h"

namespace rendivo::test {
namespace {

struct VideoRectCase {
    const char* name;
    QSizeF area;
    int pixelWidth;
    int pixelHeight;
    QRectF expected;
};

class VideoRectTest : public ::testing::TestWithParam<VideoRectCase> {};

TEST_P(VideoRectTest, PictureIsFittedWithItsAspect) {
    const VideoRectCase& c = GetParam();
    EXPECT_EQ(PreviewGeometry::videoRect(c.area, c.pixelWidth, c.pixelHeight), c.expected);
}

// Fitting keeps the source aspect and centres the picture. A 2:1 source in 1000×1000 is 1000×500
// at y 250, and in 1000×250 it is 500×250 at x 250. A zero height is taken as 16:9, so a width of
// 1600 gives 900 at y 50. A zero-sized area gives an empty rect.
INSTANTIATE_TEST_SUITE_P(
    Areas, VideoRectTest,
    ::testing::Values(VideoRectCase{"Exact", {1000, 500}, 2000, 1000, {0, 0, 1000, 500}},
                      VideoRectCase{"TallAreaLetterboxed", {1000, 1000}, 2000, 1000, {0, 250, 1000, 500}},
                      VideoRectCase{"WideAreaPillarboxed", {1000, 250}, 2000, 1000, {250, 0, 500, 250}},
                      VideoRectCase{"NoSourceHeightIsSixteenByNine", {1600, 1000}, 1920, 0, {0, 50, 1600, 900}},
                      VideoRectCase{"NoAreaWidth", {0, 500}, 1920, 1080, {0, 0, 0, 0}},
                      VideoRectCase{"NoAreaHeight", {500, 0}, 1920, 1080, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<VideoRectCase>& info) { return std::string(info.param.name); });

struct HandleCase {
    const char* name;
    WebcamShape shape;
    Corner corner;
    QRectF expected;
    double radius;
};

class WebcamHandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(WebcamHandleTest, HandleLiesOverThePictureInItsCorner) {
    const HandleCase& c = GetParam();
    WebcamSettings webcam;
    webcam.shape = c.shape;
    webcam.corner = c.corner;
    webcam.size = 0.24;
    webcam.margin = 0.03;
    // Size and margin scale with the 500 video height: the circle is 0.24 × 500 = 120 and the
    // margin 0.03 × 500 = 15, so bottom right sits at 1000 − 15 − 120 = 865 and 500 − 15 − 120 =
    // 365.
    const QRectF handle = PreviewGeometry::webcamHandleRect(QRectF(0, 0, 1000, 500), webcam);
    EXPECT_NEAR(handle.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(handle.y(), c.expected.y(), 1e-9);
    EXPECT_NEAR(handle.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(handle.height(), c.expected.height(), 1e-9);
    EXPECT_NEAR(PreviewGeometry::webcamHandleRadius(handle, c.shape), c.radius, 1e-9);
}

// A rounded rectangle is 1.5 times as wide as tall (180 × 120), at x 1000 − 15 − 180 = 805. A
// circle's radius is half its height (60), and a rounded one's is 19.2, that is 0.16 × 120.
INSTANTIATE_TEST_SUITE_P(
    Corners, WebcamHandleTest,
    ::testing::Values(
        HandleCase{"CircleBottomRight", WebcamShape::circle, Corner::bottomRight, {865, 365, 120, 120}, 60},
        HandleCase{"RoundedBottomRight", WebcamShape::roundedRectangle, Corner::bottomRight, {805, 365, 180, 120}, 19.2},
        HandleCase{"CircleTopLeft", WebcamShape::circle, Corner::topLeft, {15, 15, 120, 120}, 60},
        HandleCase{"RoundedTopRight", WebcamShape::roundedRectangle, Corner::topRight, {805, 15, 180, 120}, 19.2}),
    [](const ::testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

TEST(PreviewGeometryTest, EmptyVideoGivesAnEmptyHandle) {
    // The zero-width area gives an empty video rect, and a handle placed in that rect has zero
    // size.
    const QRectF handle = PreviewGeometry::webcamHandleRect(PreviewGeometry::videoRect({0, 300}, 1920, 1080), {});
    EXPECT_EQ(handle.size(), QSizeF(0, 0));
}

struct DropCase {
    const char* name;
    QPointF center;
    Corner expected;
};

class DropCornerTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropCornerTest, DropGoesToTheQuarterOfItsCenter) {
    // Quarters are split at the rect's middle (500, 250); a centre on the vertical line counts as
    // right, and one on the horizontal line counts as bottom.
    EXPECT_EQ(PreviewGeometry::dropCorner(QRectF(0, 0, 1000, 500), GetParam().center), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropCornerTest,
    ::testing::Values(DropCase{"LeftAndBelow", {200, 400}, Corner::bottomLeft},
                      DropCase{"LeftAndAbove", {200, 100}, Corner::topLeft},
                      DropCase{"RightAndAbove", {800, 100}, Corner::topRight},
                      DropCase{"OnBothMiddleLines", {500, 250}, Corner::bottomRight},
                      DropCase{"OnTheVerticalMiddleAbove", {500, 100}, Corner::topRight}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

struct HandleConditionCase {
    const char* name;
    bool isReady;
    bool webcamEnabled;
    bool cameraTrack;
    bool layoutSamples;
    bool shown;
};

class HandleConditionTest : public ::testing::TestWithParam<HandleConditionCase> {};

TEST_P(HandleConditionTest, HandleNeedsEveryCondition) {
    // The handle shows only when the editor is ready, the webcam is enabled, a camera track is
    // built and no webcam layout samples are recorded; each false row breaks exactly one of these.
    const HandleConditionCase& c = GetParam();
    WebcamSettings webcam;
    webcam.enabled = c.webcamEnabled;
    BuiltComposition built;
    if (c.cameraTrack)
        built.cameraTrackID = BuiltComposition::kCameraTrackID;
    RecordingEvents events;
    if (c.layoutSamples)
        events.webcamLayouts.push_back(WebcamLayoutSample{});
    EXPECT_EQ(PreviewGeometry::showsWebcamHandle(c.isReady, webcam, built, events), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, HandleConditionTest,
    ::testing::Values(HandleConditionCase{"AllHold", true, true, true, false, true},
                      HandleConditionCase{"Loading", false, true, true, false, false},
                      HandleConditionCase{"WebcamDisabled", true, false, true, false, false},
                      HandleConditionCase{"NoCameraTrack", true, true, false, false, false},
                      HandleConditionCase{"WebcamLayoutSamples", true, true, true, true, false}),
    [](const ::testing::TestParamInfo<HandleConditionCase>& info) { return std::string(info.param.name); });

TEST(PreviewGeometryTest, NoHandleWithoutABuiltComposition) {
    // With no built composition at all, the handle never shows, even when the editor is ready.
    EXPECT_FALSE(PreviewGeometry::showsWebcamHandle(true, {}, std::nullopt, {}));
}

class WebcamDropTest : public EditorFixture {};

TEST_F(WebcamDropTest, DropWritesTheCornerOnlyForARealDrag) {
    EditorModel& editor = open(memoryProject(10));
    const QRectF video(0, 0, 1000, 500);  // handle centre (925, 425)

    // Shorter than 4 px: nothing.
    EXPECT_EQ(PreviewGeometry::dropWebcamHandle(editor, video, {3, -2}), std::nullopt);
    // The refused drag of about 3.6 px schedules no save.
    EXPECT_FALSE(editor.saveTask());

    // Its own quarter: the same corner, an equal project, no save.
    EXPECT_EQ(PreviewGeometry::dropWebcamHandle(editor, video, {-100, -50}), Corner::bottomRight);
    // Moving the centre by (−100, −50) to (825, 375) stays in the bottom-right quarter, so the
    // corner is returned but the project neither changes nor saves.
    EXPECT_FALSE(editor.saveTask());

    // Left of the middle, still below it.
    EXPECT_EQ(PreviewGeometry::dropWebcamHandle(editor, video, {-600, 0}), Corner::bottomLeft);
    // (−600, 0) puts the centre at (325, 425), left of 500 and below 250, so the corner changes
    // and a save is scheduled.
    EXPECT_EQ(editor.project().edit.webcam.corner, Corner::bottomLeft);
    EXPECT_TRUE(editor.saveTask());
}

}  // namespace
}  // namespace rendivo::test
