#include "analysis/SuggestionText.h"

#include <algorithm>
#include <charconv>

namespace rendivo {

QString fixedText(double value, int decimals) {
    // to_chars formats as printf does in the "C" locale; the largest double
    // has 309 integer digits, so this buffer holds any precision up to 17.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 17));
    if (error != std::errc())
        return QStringLiteral("nan");
    return QString::fromLatin1(buffer, end - buffer);
}

QString quoted(const QString& text) { return QStringLiteral("\u201C") + text + QStringLiteral("\u201D"); }

QString pauseLengthText(double seconds) { return fixedText(seconds, 1); }

double pauseLengthAsListed(double seconds) { return pauseLengthText(seconds).toDouble(); }

}  // namespace rendivo
