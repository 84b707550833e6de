/*
 * Matches a scene's saved source against the displays and windows open now. resolveSource
 * dispatches on the saved kind: displays go to resolveDisplay, windows go to resolveWindow, and a
 * recording source asks the caller to keep its current capture. A match yields a
 * CaptureSourceSelection with the live id and a title; no match yields the label to show as
 * unavailable. Both matchers try the strongest evidence first and widen step by step.
 */
#include "scenes/SceneSourceResolution.h"

#include "model/TextTrimming.h"
#include "scenes/SceneListRules.h"

#include <QLocale>

#include <algorithm>

namespace rendivo {

namespace {

// An empty string counts as absent, so an empty bundle identifier on either side falls back to
// comparing names.
bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// Same application: equal bundle identifiers when both have one, else equal
// application names.
bool belongsTo(const SceneWindowCandidate& window, const SavedWindowSource& saved) {
    if (present(saved.bundleIdentifier) && present(window.bundleIdentifier))
        return *saved.bundleIdentifier == *window.bundleIdentifier;
    return saved.applicationName == window.applicationName;
}

// Tries the saved id, then an exact name, then the only display when no name was saved. With one
// display listed and an empty saved name whose id is not listed, it resolves to that display; with
// two displays, it is unavailable under "Display".
SceneSourceResolution resolveDisplay(const SavedDisplaySource& saved, const std::vector<SceneDisplayCandidate>& displays) {
    auto resolvedTo = [](const SceneDisplayCandidate& display) {
        return SceneSourceResolution::resolved(CaptureSourceSelection::display(display.id, display.name));
    };
    const auto byID = std::find_if(displays.begin(), displays.end(),
                                   [&](const SceneDisplayCandidate& d) { return d.id == saved.displayID; });
    if (byID != displays.end())
        return resolvedTo(*byID);
    const auto byName = std::find_if(displays.begin(), displays.end(),
                                     [&](const SceneDisplayCandidate& d) { return d.name == saved.name; });
    if (byName != displays.end())
        return resolvedTo(*byName);
    if (displays.size() == 1 && saved.name.isEmpty())
        return resolvedTo(displays.front());
    return SceneSourceResolution::unavailable(saved.name.isEmpty() ? QStringLiteral("Display") : saved.name);
}

}  // namespace

// A value holding neither a selection nor a label means keep the current source.
SceneSourceResolution::Kind SceneSourceResolution::kind() const {
    if (std::holds_alternative<CaptureSourceSelection>(m_value))
        return Kind::resolved;
    if (std::holds_alternative<QString>(m_value))
        return Kind::unavailable;
    return Kind::keepCurrent;
}

SceneSourceResolution resolveSource(const SceneSource& source, const std::vector<SceneWindowCandidate>& windows,
                                    const std::vector<SceneDisplayCandidate>& displays) {
    if (const SavedDisplaySource* display = source.displaySource())
        return resolveDisplay(*display, displays);
    if (const SavedWindowSource* saved = source.windowSource()) {
        if (const std::optional<SceneWindowCandidate> window = resolveWindow(*saved, windows))
            return SceneSourceResolution::resolved(CaptureSourceSelection::window(window->id, selectionTitle(*window)));
        return SceneSourceResolution::unavailable(label(*saved));
    }
    return SceneSourceResolution::keepCurrent();
}

// Narrows to windows of the same application first; every later step chooses only among those.
std::optional<SceneWindowCandidate> resolveWindow(const SavedWindowSource& saved,
                                                  const std::vector<SceneWindowCandidate>& windows) {
    std::vector<SceneWindowCandidate> kept;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(kept),
                 [&](const SceneWindowCandidate& w) { return belongsTo(w, saved); });
    if (kept.empty())
        return std::nullopt;

    // The last window id wins while it is still open, before any title check.
    if (saved.lastWindowID) {
        const auto last = std::find_if(kept.begin(), kept.end(),
                                       [&](const SceneWindowCandidate& w) { return w.id == *saved.lastWindowID; });
        if (last != kept.end())
            return *last;
    }

    // A hint of only spaces and tabs counts as none and picks the application's first window.
    const QString hint = trimSpacesAndTabs(saved.titleHint);
    if (hint.isEmpty())
        return kept.front();

    const auto exact =
        std::find_if(kept.begin(), kept.end(), [&](const SceneWindowCandidate& w) { return w.title == hint; });
    if (exact != kept.end())
        return *exact;

    // Letter case is ignored the way the user's language folds it.
    const QLocale locale;
    const QString lowerHint = locale.toLower(hint);
    // Containment works both ways. Hint "report" matches title "Report.docx", and hint "report
    // draft v2" matches title "Report draft". An empty title is excluded because any hint contains
    // it.
    const auto similar = std::find_if(kept.begin(), kept.end(), [&](const SceneWindowCandidate& w) {
        const QString lowerTitle = locale.toLower(w.title);
        return lowerTitle.contains(lowerHint) || (!w.title.isEmpty() && lowerHint.contains(lowerTitle));
    });
    if (similar != kept.end())
        return *similar;

    // With no title match, a lone window of the application is still taken; with several, none is
    // guessed.
    if (kept.size() == 1)
        return kept.front();
    return std::nullopt;
}

// Same format as label, with the live title in place of the saved hint.
QString selectionTitle(const SceneWindowCandidate& window) {
    if (window.title.isEmpty())
        return window.applicationName;
    return window.applicationName + QStringLiteral(" \u2014 ") + window.title;
}

}  // namespace rendivo
