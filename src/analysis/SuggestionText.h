#pragma once

#include <QString>

namespace rendivo {

// `value` with exactly `decimals` digits after a full stop, rounded as C's
// "%.Nf" rounds (ties of exactly representable values to even), whatever the
// C or Qt locale says.
QString fixedText(double value, int decimals);

// The text between typographic quotation marks: “text”.
QString quoted(const QString& text);

// A pause's length as the list shows it, in its suggestion's title: to the
// tenth of a second ("1.0" for 0.96 s or for 0.9999999 s). The pause banner
// adds up these, so that its total agrees with the rows.
QString pauseLengthText(double seconds);
double pauseLengthAsListed(double seconds);

}  // namespace rendivo
