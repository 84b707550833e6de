// The layout sketch's geometry: label line, whiteboard panel and webcam
// circle in the editor's 150 × 90 frame and under changes of one field.

#include "scenes/ScenePreviewLayout.h"

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo {
namespace {

// Sets only the camera and the whiteboard flag, leaving every other scene field at its default, so
// the layout depends on these four inputs alone.
RecordingScene previewLayoutScene(bool cameraVisible, Corner corner, SceneCameraSize size, bool whiteboard) {
    RecordingScene scene;
    scene.camera = {.visible = cameraVisible, .corner = corner, .size = size};
    scene.whiteboardVisible = whiteboard;
    return scene;
}

// Compares the centre and the size rather than the corners. The tolerance absorbs rounding in sums
// such as 4.5 + 8.1, which a double cannot hold exactly.
void expectRectNear(const QRectF& actual, QPointF centre, double width, double height) {
    constexpr double kTolerance = 1e-9;
    EXPECT_NEAR(actual.center().x(), centre.x(), kTolerance);
    EXPECT_NEAR(actual.center().y(), centre.y(), kTolerance);
    EXPECT_NEAR(actual.width(), width, kTolerance);
    EXPECT_NEAR(actual.height(), height, kTolerance);
}

// Expected circle for one corner and size: its centre and its diameter, with width and height
// equal.
struct WebcamPlaceCase {
    std::string_view name;
    Corner corner;
    SceneCameraSize size;
    QPointF centre;
    double diameter;
};

// In 150 × 90 the margin is 4.5 and the diameters 16.2, 23.4 and 37.8.
const WebcamPlaceCase kWebcamPlaces[] = {
    {"MediumBottomRight", Corner::bottomRight, SceneCameraSize::medium, {133.8, 73.8}, 23.4},
    {"LargeTopLeft", Corner::topLeft, SceneCameraSize::large, {23.4, 23.4}, 37.8},
    {"SmallTopRight", Corner::topRight, SceneCameraSize::small, {150 - 4.5 - 8.1, 4.5 + 8.1}, 16.2},
    {"SmallBottomLeft", Corner::bottomLeft, SceneCameraSize::small, {4.5 + 8.1, 90 - 4.5 - 8.1}, 16.2},
    {"LargeBottomRight", Corner::bottomRight, SceneCameraSize::large, {150 - 4.5 - 18.9, 90 - 4.5 - 18.9}, 37.8},
    {"MediumTopLeft", Corner::topLeft, SceneCameraSize::medium, {4.5 + 11.7, 4.5 + 11.7}, 23.4},
};

class ScenePreviewWebcamPlaceTest : public ::testing::TestWithParam<WebcamPlaceCase> {};

TEST_P(ScenePreviewWebcamPlaceTest, CircleInItsCornerAtItsSize) {
    const WebcamPlaceCase& c = GetParam();
    const ScenePreviewLayout layout =
        scenePreviewLayout(150, 90, previewLayoutScene(true, c.corner, c.size, false));
    ASSERT_TRUE(layout.webcam);
    expectRectNear(*layout.webcam, c.centre, c.diameter, c.diameter);
}

INSTANTIATE_TEST_SUITE_P(EditorFrame, ScenePreviewWebcamPlaceTest, ::testing::ValuesIn(kWebcamPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScenePreviewLayoutTest, LabelAndWhiteboardInTheEditorFrame) {
    const ScenePreviewLayout layout =
        scenePreviewLayout(150, 90, previewLayoutScene(false, Corner::bottomRight, SceneCameraSize::medium, true));
    // The label spans 138 of the 150 width, leaving 6 on each side, and is centred horizontally at
    // 75.
    EXPECT_NEAR(layout.labelCentre.x(), 75, 1e-9);
    EXPECT_NEAR(layout.labelCentre.y(), 37.8, 1e-9);
    EXPECT_NEAR(layout.labelWidth, 138, 1e-9);
    ASSERT_TRUE(layout.whiteboard);
    // The panel is centred in the frame and measures 0.78 of each side: 117 = 0.78 × 150 and 70.2
    // = 0.78 × 90.
    expectRectNear(*layout.whiteboard, {75, 45}, 117, 70.2);
    EXPECT_FALSE(layout.webcam) << "a hidden camera has no circle";
}

TEST(ScenePreviewLayoutTest, NoWhiteboardPanelWhenTheSceneHidesIt) {
    const ScenePreviewLayout layout =
        scenePreviewLayout(150, 90, previewLayoutScene(true, Corner::bottomRight, SceneCameraSize::medium, false));
    EXPECT_FALSE(layout.whiteboard);
    EXPECT_TRUE(layout.webcam);
}

// Only the corner changes: the same circle in four places, each 0.05 h from
// the two edges of its corner. Only the size changes: the circle grows but
// keeps that distance. A wide frame must not scale either with the width.
TEST(ScenePreviewLayoutTest, CornerMovesAndSizeGrowsKeepingTheMargin) {
    // The 400 × 90 frame is wide and the 120 × 200 frame is tall; in the tall one the margin is 10
    // and the large diameter 84, both taken from the height.
    for (const QSizeF frame : {QSizeF(150, 90), QSizeF(400, 90), QSizeF(120, 200)}) {
        const double w = frame.width(), h = frame.height(), margin = 0.05 * h;
        for (const SceneCameraSize size : {SceneCameraSize::small, SceneCameraSize::medium, SceneCameraSize::large}) {
            const double diameter = sceneCameraSizeFraction(size) * h;
            for (const Corner corner : {Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " size " << int(size) << " corner " << int(corner));
                const std::optional<QRectF> circle =
                    scenePreviewLayout(w, h, previewLayoutScene(true, corner, size, false)).webcam;
                ASSERT_TRUE(circle);
                EXPECT_NEAR(circle->width(), diameter, 1e-9);
                EXPECT_NEAR(circle->height(), diameter, 1e-9);
                // The gap is measured to the edges the corner touches: the left edge for a left
                // corner, otherwise the distance from the right edge to the frame's width.
                const double horizontalGap = isLeft(corner) ? circle->left() : w - circle->right();
                const double verticalGap = isTop(corner) ? circle->top() : h - circle->bottom();
                EXPECT_NEAR(horizontalGap, margin, 1e-9);
                EXPECT_NEAR(verticalGap, margin, 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace rendivo
