/*
 * Matches Qt screens to shareable screens by name in both directions. An empty shareable name
 * never matches, and the first match in list order wins.
 */
#include "capture/ScreenDisplayLookup.h"

#include "capture/CaptureSources.h"

#include <QGuiApplication>
#include <QScreen>

namespace rendivo {

std::optional<uint32_t> ScreenDisplayLookup::displayID(const QScreen* screen,
                                                       const std::vector<ShareableScreen>& screens) {
    if (!screen)
        return std::nullopt;
    for (const ShareableScreen& candidate : screens)
        if (!candidate.localizedName.isEmpty() && candidate.localizedName == screen->name())
            return CaptureSources::screenDisplayID(candidate);
    return std::nullopt;
}

QScreen* ScreenDisplayLookup::screen(uint32_t displayID, const std::vector<ShareableScreen>& screens) {
    for (const ShareableScreen& candidate : screens) {
        // A shareable screen with this identifier but no Qt screen of its name is passed over, and
        // the search goes on to the next candidate with the same identifier.
        if (CaptureSources::screenDisplayID(candidate) != displayID || candidate.localizedName.isEmpty())
            continue;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == candidate.localizedName)
                return screen;
    }
    return nullptr;
}

}  // namespace rendivo
