#pragma once

#include <QString>

namespace rendivo {

// `value` with exactly `decimals` digits after a full stop, rounded as C's
// "%.Nf" rounds (ties of exactly representable values to even), whatever the
// C or Qt locale says.
QString fixedText(double value, int decimals);

// The text between typographic quotation marks: “text”.
QString quoted(const QString& text);

}  // namespace rendivo
