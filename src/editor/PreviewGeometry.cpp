/*
 * Works out where the preview draws the picture and the webcam handle, and turns a finished handle
 * drag into a corner stored in the project. videoRect fits the picture into the widget area, and
 * webcamHandleRect places the handle inside that rectangle from the webcam settings.
 * dropWebcamHandle combines isDrag, webcamHandleRect and dropCorner, then writes the result
 * through the editor's modifyProject.
 */
#include "editor/PreviewGeometry.h"

#include "editor/EditorModel.h"

#include <cmath>

namespace rendivo {

QRectF PreviewGeometry::videoRect(QSizeF area, int pixelWidth, int pixelHeight) {
    const double w = area.width();
    const double h = area.height();
    // Written as negations so that NaN sizes also give the empty rectangle.
    if (!(w > 0) || !(h > 0))
        return QRectF(0, 0, 0, 0);
    // A 1920×1080 source gives an aspect of about 1.78. A zero or negative pixel height falls back
    // to 16:9.
    const double aspect = pixelHeight > 0 ? double(pixelWidth) / pixelHeight : 16.0 / 9.0;
    double fittedWidth = w;
    // Fits by width first. With an aspect of 0 (zero pixel width), the height is the area height,
    // so the picture fills the whole area.
    double fittedHeight = aspect > 0 ? w / aspect : h;
    // Too tall for the area, so fit by height instead. In an 800×600 area at 16:9, the height is
    // 450, so the picture is 800×450 at y 75. In an 800×400 area, 450 > 400, so it becomes about
    // 711×400 at x about 44.
    if (fittedHeight > h) {
        fittedWidth = aspect * h;
        fittedHeight = h;
    }
    return QRectF((w - fittedWidth) / 2, (h - fittedHeight) / 2, fittedWidth, fittedHeight);
}

QRectF PreviewGeometry::webcamHandleRect(const QRectF& video, const WebcamSettings& webcam) {
    // Size and margin are fractions of the picture height, so the handle scales with the preview.
    // A circle is square; other shapes are 3:2.
    const double height = video.height() * webcam.size;
    const double width = webcam.shape == WebcamShape::circle ? height : 1.5 * height;
    const double margin = video.height() * webcam.margin;
    // Example: picture 800×450 at the origin, size 0.25, margin 0.05, rectangle in the bottom
    // right. That gives height 112.5, width 168.75 and margin 22.5, so x = 608.75 and y = 315.
    const double x = isLeft(webcam.corner) ? video.left() + margin : video.right() - margin - width;
    const double y = isTop(webcam.corner) ? video.top() + margin : video.bottom() - margin - height;
    return QRectF(x, y, width, height);
}

double PreviewGeometry::webcamHandleRadius(const QRectF& handle, WebcamShape shape) {
    return shape == WebcamShape::circle ? handle.height() / 2 : 0.16 * handle.height();
}

bool PreviewGeometry::showsWebcamHandle(bool isReady, const WebcamSettings& webcam,
                                        const std::optional<BuiltComposition>& built, const RecordingEvents& events) {
    // The camera track ID must be set as well as the composition existing.
    return isReady && webcam.enabled && built && built->cameraTrackID && events.webcamLayouts.empty();
}

bool PreviewGeometry::isDrag(QPointF translation) {
    // Measures straight-line length, so a move of (3, 3), about 4.24, counts as a drag.
    return std::hypot(translation.x(), translation.y()) >= kDragThreshold;
}

Corner PreviewGeometry::dropCorner(const QRectF& video, QPointF droppedCenter) {
    const QPointF middle = video.center();
    // Strict comparisons, so a centre exactly on a middle line counts as right or bottom.
    const bool left = droppedCenter.x() < middle.x();
    const bool top = droppedCenter.y() < middle.y();
    if (top)
        return left ? Corner::topLeft : Corner::topRight;
    return left ? Corner::bottomLeft : Corner::bottomRight;
}

std::optional<Corner> PreviewGeometry::dropWebcamHandle(EditorModel& editor, const QRectF& video,
                                                        QPointF translation) {
    if (!isDrag(translation))
        return std::nullopt;
    // The handle as placed by the current settings; the drop point is its centre moved by the
    // drag.
    const QRectF handle = webcamHandleRect(video, editor.project().edit.webcam);
    const Corner corner = dropCorner(video, handle.center() + translation);
    editor.modifyProject([corner](RecordingProject& project) { project.edit.webcam.corner = corner; });
    return corner;
}

}  // namespace rendivo
