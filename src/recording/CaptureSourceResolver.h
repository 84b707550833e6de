#pragma once

#include "capture/CaptureSources.h"
#include "model/CaptureSourceSelection.h"
#include "model/RecordingQuality.h"
#include "platform/ShareableContent.h"
#include "recording/ResolvedSource.h"

#include <QSize>

#include <vector>

namespace rendivo {

// Turns a chosen display or window into what a screen segment records.
class CaptureSourceResolver {
public:
    // `content` as CaptureSources::enumerate listed it; `screens` the window
    // system's screens (for the display's frame); `ownProcessID` the process
    // whose windows a display capture leaves out (ours, also when the listing
    // found no window of ours: windows of the take appear after it). Throws
    // RendivoError noDisplayAvailable without displays, and
    // captureSourceUnavailable(selection.title) for a window that is gone. A
    // display that is gone falls back to the first display.
    static ResolvedSource resolve(const CaptureSourceSelection& selection, const CaptureSources::Content& content,
                                  const std::vector<ShareableScreen>& screens, RecordingQuality quality,
                                  qint64 ownProcessID);

    // The capture size of `width` × `height` pixels: even, at least 2, and
    // at most 1080 rows for hd1080 (the width scaled alike).
    static QSize pixelSize(double width, double height, RecordingQuality quality);
    // The display of `displays` that shows the largest part of `frame`; the
    // earlier on a tie, the first when none overlaps. `displays` is not empty.
    static const DisplaySource& audioDisplay(const QRectF& frame, const std::vector<DisplaySource>& displays);
};

}  // namespace rendivo
