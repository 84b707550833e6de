#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

namespace rendivo {

// The cue templates the script editors offer, one button each, in order.
const QStringList& scriptCueTemplates();

// `text` with `cueTemplate` appended on a line of its own: a line feed
// first unless the text is empty or already ends with one, and a line feed
// after it.
QString insertCue(const QString& text, const QString& cueTemplate);

// The prompter's scroll amount of one wheel event, in logical pixels,
// positive to move down the text: the negated pixel delta when the device
// gives one (Qt's are whole pixels), else 10 per wheel line of 120 eighths
// of a degree. Horizontal parts are ignored, so a purely horizontal event
// gives 0.
double wheelScrollAmount(QPoint pixelDelta, QPoint angleDelta);

}  // namespace rendivo
