/*
 * Builds the lists of displays and windows a take can record from, using one snapshot of shareable
 * content and one list of screens. Each display takes its name and scale from the screen with the
 * same display identifier. Windows that do not qualify are filtered out, the program's own
 * application is noted, and the remaining windows are sorted by their normalised names.
 * `enumerateAsync` runs the same enumeration on a pool thread. The candidate functions reduce the
 * live lists to what scene resolution compares, in the same order.
 */
#include "capture/CaptureSources.h"
#include "platform/PoolTask.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/ScreenCaptureAccess.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace rendivo {

namespace {

std::vector<char32_t> scalars(const QString& text) {
    // Both texts are normalised before comparison. A decomposed "e" with a combining accent and
    // the precomposed "é" therefore give the same scalars.
    const QList<uint> ucs4 = text.normalized(QString::NormalizationForm_C).toUcs4();
    return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

}  // namespace

bool CaptureSources::textLess(const QString& a, const QString& b) {
    const std::vector<char32_t> x = scalars(a);
    const std::vector<char32_t> y = scalars(b);
    // Comparison is by code point, so "Zoo" sorts before "apple" because U+005A is less than
    // U+0061, and a prefix comes first: "Mail" sorts before "Mailbox".
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

CaptureSources::Content CaptureSources::enumerate(ShareableContent& content, ScreenCaptureAccess& access,
                                                  std::optional<qint64> ownProcessID) {
    ShareableContentSnapshot snapshot;
    try {
        snapshot = content.current();
    } catch (const Error& e) {
        qCCritical(rendivo::log::capture, "SCShareableContent failed: %s", qUtf8Printable(e.errorDescription()));
        // Permission is checked only after a failure. When the preflight denies capture, that
        // denial is reported instead of the platform's error.
        if (!access.preflight())
            throw RendivoError::screenRecordingPermissionDenied();
        throw RendivoError::captureStartFailed(e);
    }

    Content result;
    // The screens are read once and used for every display and window, so all of them are matched
    // against the same list.
    const std::vector<ShareableScreen> screens = content.screens();
    for (const ShareableDisplay& display : snapshot.displays)
        result.displays.push_back(makeDisplaySource(display, screens));

    if (ownProcessID) {
        // The first application with the given process id is kept; if none has it,
        // `ownApplication` stays empty.
        auto own = std::find_if(snapshot.applications.begin(), snapshot.applications.end(),
                                [&](const ShareableApplication& a) { return a.processID == *ownProcessID; });
        if (own != snapshot.applications.end())
            result.ownApplication = *own;
    }

    for (const ShareableWindow& window : snapshot.windows) {
        if (std::optional<WindowSource> source = makeWindowSource(window, ownProcessID, screens))
            result.windows.push_back(std::move(*source));
    }

    // Sort on precomputed keys; stable, so equal names keep the platform's order.
    struct Keyed {
        std::vector<char32_t> application, title;
        size_t index;
    };
    // Each key holds the scalars of one window, computed once rather than on every comparison,
    // plus the window's index to move it back in place.
    std::vector<Keyed> keys;
    keys.reserve(result.windows.size());
    for (size_t i = 0; i < result.windows.size(); ++i)
        keys.push_back({scalars(result.windows[i].applicationName), scalars(result.windows[i].title), i});
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        // `std::vector<char32_t>` compares lexicographically, so this is the order of `textLess`.
        // Application names are compared first: ("Mail", "B") sorts before ("Notes", "A").
        if (a.application != b.application)
            return a.application < b.application;
        return a.title < b.title;
    });
    std::vector<WindowSource> sorted;
    sorted.reserve(keys.size());
    for (const Keyed& k : keys)
        sorted.push_back(std::move(result.windows[k.index]));
    result.windows = std::move(sorted);
    return result;
}

QCoro::Task<CaptureSources::Content> CaptureSources::enumerateAsync(ShareableContent& content,
                                                                    ScreenCaptureAccess& access) {
    // The process id is read on the calling thread and copied into the pool job, along with the
    // two pointers.
    const qint64 ownProcessID = QCoreApplication::applicationPid();
    ShareableContent* contentPointer = &content;
    ScreenCaptureAccess* accessPointer = &access;
    auto enumerating = runOnPool(
        "capture source listing",
        [contentPointer, accessPointer, ownProcessID] { return enumerate(*contentPointer, *accessPointer, ownProcessID); });
    co_return co_await enumerating;
}

DisplaySource CaptureSources::makeDisplaySource(const ShareableDisplay& display,
                                                const std::vector<ShareableScreen>& screens) {
    DisplaySource source;
    source.id = display.displayID;
    source.display = display;
    source.pointFrame = display.frame;
    auto match = std::find_if(screens.begin(), screens.end(), [&](const ShareableScreen& s) {
        // The screen's identifier is optional, so a screen without a number matches no display.
        return screenDisplayID(s) == display.displayID;
    });
    if (match != screens.end()) {
        source.name = match->localizedName;
        source.scaleFactor = match->backingScaleFactor;
    } else {
        // With no matching screen, display 5 is named "Display 5" and gets a scale of 2.
        source.name = QStringLiteral("Display %1").arg(display.displayID);
        source.scaleFactor = 2.0;
    }
    return source;
}

std::optional<WindowSource> CaptureSources::makeWindowSource(const ShareableWindow& window,
                                                             std::optional<qint64> ownProcessID,
                                                             const std::vector<ShareableScreen>& screens) {
    if (!window.owningApplication)
        return std::nullopt;
    const ShareableApplication& application = *window.owningApplication;
    // The program never lists its own windows.
    if (ownProcessID && application.processID == *ownProcessID)
        return std::nullopt;
    // A window on any layer other than 0 is left out.
    if (window.windowLayer != 0)
        return std::nullopt;
    // Written so that a frame that is not a number fails.
    if (!(window.frame.width() >= 200) || !(window.frame.height() >= 120))
        return std::nullopt;
    if (!window.isOnScreen)
        return std::nullopt;
    // A window is dropped only when both its title and its application name are empty; either one
    // alone is enough to show it.
    if (window.title.isEmpty() && application.applicationName.isEmpty())
        return std::nullopt;

    WindowSource source;
    source.id = window.windowID;
    source.window = window;
    source.title = window.title;
    source.applicationName = application.applicationName;
    // An empty instance name leaves `bundleIdentifier` unset, and a process id of 0 or less leaves
    // `processID` unset.
    if (!application.instanceName.isEmpty())
        source.bundleIdentifier = application.instanceName;
    if (application.processID > 0)
        source.processID = application.processID;
    source.frame = window.frame;
    source.scaleFactor = windowScaleFactor(window.frame, screens);
    return source;
}

double CaptureSources::windowScaleFactor(const QRectF& frame, const std::vector<ShareableScreen>& screens) {
    // The first screen's height serves as the height to flip against. With no screens it is 0, but
    // the loop below then never runs and the result stays 2.
    const double primaryHeight = screens.empty() ? 0.0 : screens.front().frame.height();
    // Into the window system's coordinates: origin at the bottom left, y upwards.
    const QRectF converted(frame.x(), primaryHeight - (frame.y() + frame.height()), frame.width(), frame.height());
    double best = 0;
    double scale = 2.0;
    for (const ShareableScreen& screen : screens) {
        const QRectF overlap = screen.frame.intersected(converted);
        const double area = overlap.isEmpty() ? 0.0 : overlap.width() * overlap.height();
        // The strict comparison keeps the first screen on a tie. Empty overlaps count as 0 and
        // never win, so a window on no screen keeps the default of 2.
        if (area > best) {
            best = area;
            scale = screen.backingScaleFactor;
        }
    }
    return scale;
}

std::vector<SceneDisplayCandidate> CaptureSources::displayCandidates(const std::vector<DisplaySource>& displays) {
    std::vector<SceneDisplayCandidate> result;
    result.reserve(displays.size());
    for (const DisplaySource& d : displays)
        result.push_back({d.id, d.name});
    return result;
}

std::vector<SceneWindowCandidate> CaptureSources::windowCandidates(const std::vector<WindowSource>& windows) {
    std::vector<SceneWindowCandidate> result;
    result.reserve(windows.size());
    for (const WindowSource& w : windows)
        result.push_back({w.id, w.bundleIdentifier, w.applicationName, w.title});
    return result;
}

}  // namespace rendivo
