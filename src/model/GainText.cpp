#include "model/GainText.h"

#include "model/AudioGain.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rendivo {

QString formatGainDB(int decimals, double gainDB) {
    if (gainDB <= audio::kFloorDB)
        return QStringLiteral("\u2212\u221E");
    // NaN shows as unity, as a clamped gain would read.
    if (std::isnan(gainDB) || std::abs(gainDB) < 0.05)
        return QStringLiteral("0 dB");
    const int digits = std::clamp(decimals, 0, 17);
    // to_chars is independent of the C locale, unlike printf.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(gainDB), std::chars_format::fixed, digits);
    const QString magnitude = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("∞");
    return (gainDB < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + magnitude + QStringLiteral(" dB");
}

}  // namespace rendivo
