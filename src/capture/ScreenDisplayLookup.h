#pragma once

#include "platform/ShareableContent.h"

#include <cstdint>
#include <optional>
#include <vector>

class QScreen;

namespace rendivo {

// Ties Qt's screens to the display identifiers of the shareable content.
// A QScreen is named after its RandR output, and so is the window system's
// screen (`ShareableScreen::localizedName`) that carries the identifier.
// Under the offscreen platform no name matches.
class ScreenDisplayLookup {
public:
    // The display identifier of `screen`; none when no window-system screen
    // has its name or that screen has no identifier.
    static std::optional<uint32_t> displayID(const QScreen* screen, const std::vector<ShareableScreen>& screens);
    // The first of Qt's screens showing display `displayID`; null when none does.
    static QScreen* screen(uint32_t displayID, const std::vector<ShareableScreen>& screens);
};

}  // namespace rendivo
