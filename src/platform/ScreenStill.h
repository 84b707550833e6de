#pragma once

#include <QImage>
#include <QRectF>

#include <vector>

namespace rendivo {

class ScreenSource;
class ShareableContent;

// One picture of `area` (a bottom-left screen rectangle in points, as
// capture areas are given) taken from the display that holds its centre,
// with the windows of `excludedProcessIDs` left out: what lies under our
// own windows. `primaryHeight` ties the bottom-left coordinates to the
// screen's own. Waits for the stream's first frame, at most `timeoutMs`;
// a null image when no display holds the area, the stream cannot start or
// no frame arrives in time. Any thread.
QImage takeScreenStill(ScreenSource& source, ShareableContent& content, const QRectF& area, double primaryHeight,
                       const std::vector<qint64>& excludedProcessIDs, int timeoutMs = 1000);

}  // namespace rendivo
