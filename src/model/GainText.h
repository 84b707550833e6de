#pragma once

#include <QString>

namespace rendivo {

// The dB label of the audio views: "−∞" at or below −72 dB, "0 dB" below
// 0.05 dB in magnitude, else a sign (U+2212 or "+"), the magnitude with
// exactly `decimals` digits after a point (whatever the locale) and " dB".
QString formatGainDB(int decimals, double gainDB);

}  // namespace rendivo
