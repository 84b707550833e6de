#pragma once

#include <QString>

class QScreen;

namespace rendivo {

// The floating recording bar of a take: shown when recording begins, used
// for short messages, closed when the take stops. It reads the coordinator
// itself. GUI thread.
class RecordingBar {
public:
    virtual ~RecordingBar() = default;

    // Centred near the bottom of `screen` (the primary screen when null).
    virtual void show(QScreen* screen) = 0;
    // Shows `text` at once in place of any message and clears it after
    // `seconds` on the continuous clock.
    virtual void flash(const QString& text, double seconds) = 0;
    // Brings the bar on show above other windows, leaving the keyboard
    // focus where it is.
    virtual void raise() = 0;
    virtual void close() = 0;
};

}  // namespace rendivo
