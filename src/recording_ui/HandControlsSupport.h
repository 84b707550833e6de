#pragma once

namespace rendivo {

// Whether this system can follow a hand in the camera picture. No hand-pose
// detector is packaged for Linux, so the application passes `unavailable`;
// tests pass `available` to see the controls as they will be once one exists.
enum class HandControlsSupport { unavailable, available };

}  // namespace rendivo
