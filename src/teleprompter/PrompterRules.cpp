/*
 * Holds the prompter's small pure rules: the fixed list of cue templates, appending a cue on a
 * line of its own, and turning a wheel event's deltas into a scroll distance. The script editor
 * and the scroll-catching view call these.
 */
#include "teleprompter/PrompterRules.h"

namespace rendivo {

namespace {

// One wheel notch is 120 eighths of a degree and scrolls one line.
constexpr double kAnglePerLine = 120.0;
constexpr double kPixelsPerLine = 10.0;

}  // namespace

const QStringList& scriptCueTemplates() {
    static const QStringList templates{
        QStringLiteral("[CAMERA]"), QStringLiteral("[SHOW CHART]"), QStringLiteral("[WHITEBOARD]"),
        QStringLiteral("[CHAPTER: Name]"), QStringLiteral("[ZOOM]"), QStringLiteral("[PAUSE]"),
        QStringLiteral("[BACK TO CAMERA]")};
    return templates;
}

QString insertCue(const QString& text, const QString& cueTemplate) {
    const bool startsLine = text.isEmpty() || text.endsWith(u'\n');
    return text + (startsLine ? QString() : QStringLiteral("\n")) + cueTemplate + u'\n';
}

double wheelScrollAmount(QPoint pixelDelta, QPoint angleDelta) {
    if (!pixelDelta.isNull())
        return -double(pixelDelta.y());
    // For example, an angle y of -120 gives -10 × -120 / 120 = 10, one line down.
    return -kPixelsPerLine * angleDelta.y() / kAnglePerLine;
}

}  // namespace rendivo
