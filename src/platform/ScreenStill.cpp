/*
 * Takes one still by finding the display that holds the area's centre, running a short capture
 * stream on it until the first complete BGRA frame arrives or the timeout passes, and cropping the
 * area out of that picture. The frame handler, on the stream's queue, and the waiting thread share
 * the picture under one mutex; the condition variable ends the wait as soon as the picture is set.
 */
#include "platform/ScreenStill.h"

#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/ScreenSource.h"
#include "platform/SerialQueue.h"
#include "platform/ShareableContent.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace rendivo {

namespace {

// Reflects y over primaryHeight: with primaryHeight 1080, a rectangle at y 0 and 100 high comes
// out at y 980.
QRectF topLeft(const QRectF& bottomLeft, double primaryHeight) {
    return QRectF(bottomLeft.x(), primaryHeight - (bottomLeft.y() + bottomLeft.height()), bottomLeft.width(),
                  bottomLeft.height());
}

}  // namespace

QImage takeScreenStill(ScreenSource& source, ShareableContent& content, const QRectF& area, double primaryHeight,
                       const std::vector<qint64>& excludedProcessIDs, int timeoutMs) {
    std::optional<ShareableDisplay> display;
    try {
        for (const ShareableDisplay& candidate : content.current().displays)
            if (candidate.frame.contains(area.center())) {
                display = candidate;
                break;
            }
    } catch (const Error& error) {
        qCWarning(log::capture, "No still of the screen: %s", qUtf8Printable(error.errorDescription()));
        return {};
    }
    // Written as negations so that a NaN size is refused as well.
    if (!display || !(display->frame.width() >= 1) || !(display->frame.height() >= 1))
        return {};

    ScreenStreamConfiguration configuration;
    configuration.width = int(std::lround(display->frame.width()));
    configuration.height = int(std::lround(display->frame.height()));
    configuration.showsCursor = false;
    configuration.queueDepth = 2;
    std::unique_ptr<ScreenStream> stream =
        source.makeStream(ScreenCaptureFilter::display(display->displayID, excludedProcessIDs), configuration);

    std::mutex mutex;
    std::condition_variable arrived;
    QImage picture;
    {
        // Scoped so that the queue's destructor runs any delivery already queued and joins its
        // thread before `picture` is read and before the locals the handler refers to go away.
        SerialQueue queue(QStringLiteral("com.rendivo.overlay.still"));
        try {
            stream->start(
                queue,
                [&](ScreenFrame frame) {
                    if (frame.status != ScreenFrameStatus::complete || frame.frame.format != PixelFormat::BGRA)
                        return;
                    std::lock_guard hold(mutex);
                    // Keeps the first picture; frames arriving after it are ignored.
                    if (!picture.isNull())
                        return;
                    const VideoFrame& f = frame.frame;
                    // copy() gives the image its own pixels rather than pointing into the frame's
                    // plane.
                    picture = QImage(f.planes[0].data, f.width, f.height, f.planes[0].stride, QImage::Format_RGB32)
                                  .copy();
                    arrived.notify_all();
                },
                [](const Error&) {});
        } catch (const Error& error) {
            qCWarning(log::capture, "No still of the screen: %s", qUtf8Printable(error.errorDescription()));
            return {};
        }
        {
            std::unique_lock hold(mutex);
            // The predicate also covers a frame that came before the wait began, and spurious
            // wakeups.
            arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return !picture.isNull(); });
        }
        stream->stop();
    }  // the queue has run every delivery by now
    std::lock_guard hold(mutex);
    if (picture.isNull())
        return {};
    const QRectF displayPixels = topLeft(display->frame, primaryHeight);
    // Moves the area into the display picture's own space: display (0,0,1920,1080), area
    // (100,100,200,50) and primaryHeight 1080 give the crop (100,930,200,50).
    const QRect crop = topLeft(area, primaryHeight).translated(-displayPixels.topLeft()).toRect();
    // Clipped to the picture, so an area running off the display keeps only the part on it.
    return picture.copy(crop.intersected(picture.rect()));
}

}  // namespace rendivo
