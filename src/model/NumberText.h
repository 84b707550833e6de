#pragma once

#include <QString>

namespace rendivo {

// The shortest text that reads back as exactly `value`, with a point whatever
// the locale; whole numbers keep ".0" ("2.0"), so identifiers built from
// times stay stable and readable ("4.755-8.1-false"). NaN and infinities read
// "nan", "inf" and "-inf".
QString shortestRoundTripText(double value);

}  // namespace rendivo
