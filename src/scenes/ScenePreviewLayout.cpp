/*
 * Computes the scene sketch layout from fractions of the area, centring the label and whiteboard
 * and pushing the webcam circle into its corner.
 */
#include "scenes/ScenePreviewLayout.h"

namespace rendivo {

namespace {

constexpr double kLabelInset = 12;
constexpr double kLabelCentreY = 0.42;
constexpr double kWhiteboardFraction = 0.78;
constexpr double kWebcamMargin = 0.05;

QRectF centredRect(QPointF centre, double width, double height) {
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

}  // namespace

ScenePreviewLayout scenePreviewLayout(double w, double h, const RecordingScene& scene) {
    ScenePreviewLayout layout;
    layout.labelCentre = {0.5 * w, kLabelCentreY * h};
    layout.labelWidth = w - kLabelInset;
    if (scene.whiteboardVisible)
        layout.whiteboard = centredRect({0.5 * w, 0.5 * h}, kWhiteboardFraction * w, kWhiteboardFraction * h);
    if (scene.camera.visible) {
        // Diameter and margin scale with h only. With h = 100 and a size fraction of 0.2, d = 20
        // and m = 5, so a bottom-right webcam in a 200-wide area is centred at (185, 85).
        const double d = sceneCameraSizeFraction(scene.camera.size) * h;
        const double m = kWebcamMargin * h;
        const double x = isLeft(scene.camera.corner) ? m + d / 2 : w - m - d / 2;
        const double y = isTop(scene.camera.corner) ? m + d / 2 : h - m - d / 2;
        layout.webcam = centredRect({x, y}, d, d);
    }
    return layout;
}

}  // namespace rendivo
