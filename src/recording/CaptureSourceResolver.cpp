/*
 * Turns a chosen display or window, checked against the listed shareable content, into a
 * ResolvedSource. A ResolvedSource holds a capture filter, the capture space in points, a
 * CaptureSourceChange with the pixel size, and a label. resolve picks the window or display path.
 * Both paths size the capture through pixelSize, and the window path picks its display with
 * audioDisplay by overlap area.
 */
#include "recording/CaptureSourceResolver.h"

#include "model/RendivoError.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Area of the overlap of two rectangles, and 0 when they do not meet; for example (0,0,100,100)
// and (50,50,100,100) overlap in 50 × 50 = 2500.
double area(const QRectF& a, const QRectF& b) {
    const QRectF overlap = a.intersected(b);
    return overlap.isEmpty() ? 0.0 : overlap.width() * overlap.height();
}

// Requires a non-empty content.displays, which resolve checks, because an unmatched id falls back
// to displays.front(). Example: a 1440 × 900 point display at scale 2 is 2880 × 1800 pixels, which
// hd1080 turns into 1728 × 1080.
ResolvedSource resolveDisplay(const CaptureSourceSelection& selection, const CaptureSources::Content& content,
                              const std::vector<ShareableScreen>& screens, RecordingQuality quality,
                              qint64 ownProcessID) {
    const auto& displays = content.displays;
    auto match = std::find_if(displays.begin(), displays.end(),
                              [&](const DisplaySource& d) { return d.id == selection.id; });
    const DisplaySource& display = match != displays.end() ? *match : displays.front();

    // Displays have whole pixels: the size is rounded (halves away from zero) first.
    const QSize size = CaptureSourceResolver::pixelSize(std::round(display.pointFrame.width() * display.scaleFactor),
                                                        std::round(display.pointFrame.height() * display.scaleFactor),
                                                        quality);
    // The window system's screen for the same display supplies the capture frame; without one the
    // display's own point frame is used.
    auto screen = std::find_if(screens.begin(), screens.end(), [&](const ShareableScreen& s) {
        return CaptureSources::screenDisplayID(s) == display.id;
    });
    const QRectF frame = screen != screens.end() ? screen->frame : display.pointFrame;

    CaptureSourceChange change;
    change.kind = CaptureSourceKind::display;
    change.displayID = display.id;
    change.windowTitle = display.name;
    change.pixelWidth = size.width();
    change.pixelHeight = size.height();
    return ResolvedSource{ScreenCaptureFilter::display(display.id, {ownProcessID}), CaptureSpace::display(frame),
                          change, display.name};
}

// A missing window throws before the display check, so it is reported as unavailable even when no
// display is listed. Its size is not rounded first: 801.5 points at scale 2 is 1603 pixels, which
// pixelSize floors to 1602.
ResolvedSource resolveWindow(const CaptureSourceSelection& selection, const CaptureSources::Content& content,
                             RecordingQuality quality) {
    auto match = std::find_if(content.windows.begin(), content.windows.end(),
                              [&](const WindowSource& w) { return w.id == selection.id; });
    if (match == content.windows.end())
        throw RendivoError::captureSourceUnavailable(selection.title);
    const WindowSource& window = *match;
    // Checked here because audioDisplay starts from displays.front().
    if (content.displays.empty())
        throw RendivoError::noDisplayAvailable();
    const DisplaySource& audio = CaptureSourceResolver::audioDisplay(window.frame, content.displays);

    const QSize size = CaptureSourceResolver::pixelSize(window.frame.width() * window.scaleFactor,
                                                        window.frame.height() * window.scaleFactor, quality);
    CaptureSourceChange change;
    change.kind = CaptureSourceKind::window;
    // The change names the display that overlaps the window most, as audioDisplay picks it.
    change.displayID = audio.id;
    change.windowID = window.id;
    change.applicationName = window.applicationName;
    change.windowTitle = window.title;
    change.pixelWidth = size.width();
    change.pixelHeight = size.height();
    return ResolvedSource{ScreenCaptureFilter::window(window.id), CaptureSpace::window(window.frame), change,
                          window.displayName()};
}

}  // namespace

// Both branches floor to even numbers, so 1603 × 901 becomes 1602 × 900. For hd1080 with more than
// 1080 rows, the height becomes 1080 and the width is scaled by the same ratio: 2880 × 1800 gives
// 1728 × 1080. Each side is then clamped to 2…65536, and NaN or infinity becomes 2; -5 floors to
// -6 and clamps to 2.
QSize CaptureSourceResolver::pixelSize(double width, double height, RecordingQuality quality) {
    double w = 0;
    double h = 0;
    if (quality == RecordingQuality::hd1080 && height > 1080) {
        h = 1080;
        w = 2 * std::floor(width * 1080 / height / 2);
    } else {
        h = 2 * std::floor(height / 2);
        w = 2 * std::floor(width / 2);
    }
    // Also keeps a nonsensical (negative, not finite) frame at the minimum.
    const auto even = [](double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, 2.0, 65536.0)) : 2; };
    return QSize(even(w), even(h));
}

// A linear scan with a strict greater-than, so a tie keeps the earlier display and no overlap at
// all keeps the first. The returned reference points into `displays`.
const DisplaySource& CaptureSourceResolver::audioDisplay(const QRectF& frame,
                                                         const std::vector<DisplaySource>& displays) {
    const DisplaySource* best = &displays.front();
    double bestArea = area(best->display.frame, frame);
    for (size_t i = 1; i < displays.size(); ++i) {
        const double candidate = area(displays[i].display.frame, frame);
        if (candidate > bestArea) {
            best = &displays[i];
            bestArea = candidate;
        }
    }
    return *best;
}

// Window selections go first and check displays themselves after finding the window; only the
// display path needs this check.
ResolvedSource CaptureSourceResolver::resolve(const CaptureSourceSelection& selection,
                                              const CaptureSources::Content& content,
                                              const std::vector<ShareableScreen>& screens, RecordingQuality quality,
                                              qint64 ownProcessID) {
    if (selection.isWindow())
        return resolveWindow(selection, content, quality);
    if (content.displays.empty())
        throw RendivoError::noDisplayAvailable();
    return resolveDisplay(selection, content, screens, quality, ownProcessID);
}

}  // namespace rendivo
