/*
 * Turns a RecordingState into short text naming its case, with the countdown's number in
 * parentheses for a countdown only.
 */
#include "recording/RecordingState.h"

namespace rendivo {

QString RecordingState::description() const {
    switch (m_case) {
    case Case::idle:
        return QStringLiteral("idle");
    case Case::preparing:
        return QStringLiteral("preparing");
    case Case::countdown:
        return QStringLiteral("countdown(%1)").arg(m_number);
    case Case::recording:
        return QStringLiteral("recording");
    case Case::paused:
        return QStringLiteral("paused");
    case Case::stopping:
        return QStringLiteral("stopping");
    }
    // Reached only when the case holds a value outside the six named ones; it then gives an empty
    // string.
    return {};
}

}  // namespace rendivo
