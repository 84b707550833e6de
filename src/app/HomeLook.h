#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace rendivo::homelook {

// The colours the home screen's widgets paint with, resolved for the
// widget's own palette (light or dark).
enum class Colour { accent, accentSoft, background, surface, hairline, secondaryText, tertiaryText, warning, destructive };
QColor colour(Colour name, const QWidget* widget);

// The text styles the home screen uses, made from the widget's font.
enum class TextStyle { title, title2, headline, subheadline, callout, caption, caption2 };
QFont font(TextStyle style, const QWidget* widget);

}  // namespace rendivo::homelook
