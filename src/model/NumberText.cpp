/*
 * Formats a double as its shortest round-trip text with std::to_chars, which ignores the locale. A
 * ".0" is added to whole finite numbers.
 */
#include "model/NumberText.h"

#include <charconv>
#include <cmath>

namespace rendivo {

QString shortestRoundTripText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // On any error from to_chars the text is "nan", whatever the value.
    if (error != std::errc())
        return QStringLiteral("nan");
    QString text = QString::fromLatin1(buffer, static_cast<int>(end - buffer));
    // 2 formats as "2" and becomes "2.0". Text with an exponent such as "1e+21" keeps its form.
    // The isfinite test keeps "inf" and "nan" from gaining a ".0".
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace rendivo
