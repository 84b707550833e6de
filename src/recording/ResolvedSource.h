#pragma once

#include "capture/CaptureSpace.h"
#include "model/CaptureSourceChange.h"
#include "platform/ScreenStream.h"

#include <QString>

namespace rendivo {

// A capture source made ready for a segment. System audio on Linux is the
// monitor of the default output and takes no filter, so only the screen's
// is here; the display chosen for the audio is `change.displayID`.
struct ResolvedSource {
    ScreenCaptureFilter filter;  // the whole display (without our own windows) or one window
    CaptureSpace space;          // what normalised positions of the take refer to
    CaptureSourceChange change;  // t 0, no file, no display name
    QString title;               // the display's name or the window's display name
};

}  // namespace rendivo
