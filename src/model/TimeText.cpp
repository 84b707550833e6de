#include "model/TimeText.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <limits>

namespace rendivo {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

// floor(x) as a count of whole seconds, with everything below 1 (NaN
// included) as 0 and everything beyond the 64-bit range as its largest value.
std::int64_t wholeSeconds(double seconds) {
    const double s = std::floor(seconds);
    if (!(s >= 1))
        return 0;
    if (s >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(s);
}

QString twoDigits(std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString formatTime(double seconds) {
    const std::int64_t n = wholeSeconds(seconds);
    if (n < 3600)
        return QString::number(n / 60) + QLatin1Char(':') + twoDigits(n % 60);
    return QString::number(n / 3600) + QLatin1Char(':') + twoDigits((n % 3600) / 60) + QLatin1Char(':') + twoDigits(n % 60);
}

QString formatTimeTenths(double seconds) {
    const double x = seconds >= 0 ? seconds : 0;
    const double tenfold = std::floor(x * 10);
    // Every double at or above 2^53 is whole, so its tenths digit is 0; this
    // also covers +∞ and tenfold times beyond the 64-bit range.
    int digit = 0;
    if (tenfold < 9007199254740992.0)
        digit = int(std::int64_t(tenfold) % 10);
    return formatTime(x) + QLatin1Char('.') + QChar(QLatin1Char('0' + digit));
}

QString defaultRecordingName(const QDateTime& date) {
    const QString text = QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    return QStringLiteral("Recording ") + text;
}

}  // namespace rendivo
