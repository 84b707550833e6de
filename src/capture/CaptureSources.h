#pragma once

#include "capture/DisplaySource.h"
#include "capture/WindowSource.h"
#include "model/SceneDisplayCandidate.h"
#include "model/SceneWindowCandidate.h"
#include "platform/ShareableContent.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rendivo {

class ScreenCaptureAccess;
class SceneSource;

// The displays and windows a take can record from. Holds no state: every
// list is built fresh from the platform's shareable content and screens.
class CaptureSources {
public:
    struct Content {
        std::vector<DisplaySource> displays;  // the platform's order
        std::vector<WindowSource> windows;    // sorted by application name, then title
        // The program's own application, when the content holds one.
        std::optional<ShareableApplication> ownApplication;
    };

    // One request to the platform. The program's own process (by default
    // this one; none lists its windows like any other) is kept out of the
    // window list. Throws RendivoError: screenRecordingPermissionDenied when
    // capture is not allowed, else captureStartFailed with the platform error.
    static Content enumerate(ShareableContent& content, ScreenCaptureAccess& access,
                             std::optional<qint64> ownProcessID = QCoreApplication::applicationPid());
    // The same off the calling thread; resumes on the caller's thread. Both
    // objects must outlive the call. (They are references on purpose: GCC 12
    // destroys by-value coroutine parameters such as shared pointers twice.)
    static QCoro::Task<Content> enumerateAsync(ShareableContent& content, ScreenCaptureAccess& access);

    static DisplaySource makeDisplaySource(const ShareableDisplay& display, const std::vector<ShareableScreen>& screens);
    // No source for windows that are not worth offering (see the .cpp).
    static std::optional<WindowSource> makeWindowSource(const ShareableWindow& window,
                                                        std::optional<qint64> ownProcessID,
                                                        const std::vector<ShareableScreen>& screens);
    // The scale of the screen that shows the largest part of `frame`; the
    // first such screen on a tie; 2 when the window lies on no screen.
    static double windowScaleFactor(const QRectF& frame, const std::vector<ShareableScreen>& screens);
    // The display identifier a screen answers to.
    static std::optional<uint32_t> screenDisplayID(const ShareableScreen& screen) { return screen.screenNumber; }

    // Case-sensitive, locale-independent order of Unicode scalar values
    // after canonical (NFC) normalisation.
    static bool textLess(const QString& a, const QString& b);

    static std::vector<SceneDisplayCandidate> displayCandidates(const std::vector<DisplaySource>& displays);
    static std::vector<SceneWindowCandidate> windowCandidates(const std::vector<WindowSource>& windows);

    // Answers `resolve(source, windowCandidates, displayCandidates)`: the
    // scene resolution on the live lists, in their order.
    template <typename Resolver>
    static auto sceneCandidates(const SceneSource& source, const std::vector<DisplaySource>& displays,
                                const std::vector<WindowSource>& windows, Resolver&& resolve) {
        return std::forward<Resolver>(resolve)(source, windowCandidates(windows), displayCandidates(displays));
    }
};

}  // namespace rendivo
