#pragma once

// Where the preview puts the picture and the webcam handle, and what a drop
// of the handle means: plain functions of sizes and settings, so that the
// preview widget only paints and forwards the pointer.

#include "model/EditEnumerations.h"
#include "model/RecordingEvents.h"
#include "model/WebcamSettings.h"
#include "render/BuiltComposition.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace rendivo {

class EditorModel;

class PreviewGeometry {
public:
    static constexpr double kInset = 12;          // around the picture, on every side
    static constexpr double kDragThreshold = 4;   // a shorter move is no drag
    static constexpr double kIdleFillOpacity = 0.001;
    static constexpr double kDraggingFillOpacity = 0.08;
    static constexpr double kDraggingBorderWidth = 2;

    // The picture fitted into `area` with its aspect kept and centred; 16:9
    // without a height; empty at the origin when `area` has no width or height.
    static QRectF videoRect(QSizeF area, int pixelWidth, int pixelHeight);

    // The handle over the webcam picture in `video` (before any drag).
    static QRectF webcamHandleRect(const QRectF& video, const WebcamSettings& webcam);
    // Its corner radius: half the height for a circle, 0.16 of it otherwise.
    static double webcamHandleRadius(const QRectF& handle, WebcamShape shape);

    // Whether the handle is shown: ready, webcam on, a camera track, and no
    // webcam layout samples (a take whose layout changed gets none).
    static bool showsWebcamHandle(bool isReady, const WebcamSettings& webcam,
                                  const std::optional<BuiltComposition>& built, const RecordingEvents& events);

    static bool isDrag(QPointF translation);
    // The corner of the quarter of `video` the dropped centre lies in; a
    // centre on a middle line goes right or down.
    static Corner dropCorner(const QRectF& video, QPointF droppedCenter);

    // Ends a drag of the handle by `translation`: a drag writes the corner of
    // the drop into the project (an equal project changes nothing); a shorter
    // move does nothing. Returns the corner written, if any.
    static std::optional<Corner> dropWebcamHandle(EditorModel& editor, const QRectF& video, QPointF translation);
};

}  // namespace rendivo
