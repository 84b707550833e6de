#pragma once

#include "model/RecordingConfiguration.h"

namespace rendivo {

class AppSettings;

namespace RecordingDefaults {

// Writes the configuration's choices into the settings, one field at a
// time (each an ordinary, saved change): everything but the capture source
// and handGestureUndo, the script only when there is one. When that changed
// the settings and they no longer match the active preset, the active
// preset is cleared.
void remember(AppSettings& settings, const RecordingConfiguration& configuration);

}  // namespace RecordingDefaults

}  // namespace rendivo
