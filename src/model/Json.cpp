#include "model/Json.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendivo::json {

namespace {

double requireNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return decodingFailure<double>([] { return QStringLiteral("Expected a number"); });
    return v.toDouble();
}

}  // namespace

bool Codec<bool>::decode(const QJsonValue& v) {
    if (!v.isBool())
        return decodingFailure<bool>([] { return QStringLiteral("Expected a boolean"); });
    return v.toBool();
}

double Codec<double>::decode(const QJsonValue& v) { return requireNumber(v); }

QJsonValue Codec<double>::encode(double value) {
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("Unable to encode %1 directly in JSON.").arg(value));
    return value;
}

int Codec<int>::decode(const QJsonValue& v) {
    const double d = requireNumber(v);
    if (d != std::trunc(d) || d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return decodingFailure<int>([d] { return QStringLiteral("Number %1 does not fit in Int").arg(d); });
    return int(d);
}

std::int64_t Codec<std::int64_t>::decode(const QJsonValue& v) {
    const double d = requireNumber(v);
    // Whole numbers parsed from text are kept exactly; a double would round
    // values beyond 2^53 (and 2^63 - 1 up to an out-of-range 2^63).
    constexpr qint64 kNotWhole = std::numeric_limits<qint64>::min();
    if (const qint64 exact = v.toInteger(kNotWhole); exact != kNotWhole || d == -9223372036854775808.0)
        return exact;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return decodingFailure<std::int64_t>([d] { return QStringLiteral("Number %1 does not fit in Int64").arg(d); });
    return std::int64_t(d);
}

std::uint32_t Codec<std::uint32_t>::decode(const QJsonValue& v) {
    const double d = requireNumber(v);
    if (d != std::trunc(d) || d < 0.0 || d > 4294967295.0)
        return decodingFailure<std::uint32_t>([d] { return QStringLiteral("Number %1 does not fit in UInt32").arg(d); });
    return std::uint32_t(d);
}

QString Codec<QString>::decode(const QJsonValue& v) {
    if (!v.isString())
        return decodingFailure<QString>([] { return QStringLiteral("Expected a text"); });
    return v.toString();
}

namespace {

// The instants the four-digit text form can hold: 0001-01-01T00:00:00.000Z
// up to 9999-12-31T23:59:59.999Z. Reading refuses anything outside, after
// the zone offset and the rounding of the fraction, so that every date a
// record holds writes back as text that reads again.
const QDateTime& firstTextDate() {
    static const QDateTime date(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

const QDateTime& lastTextDate() {
    static const QDateTime date(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    return date;
}

bool hasTextForm(const QDateTime& date) {
    return date.isValid() && date >= firstTextDate() && date <= lastTextDate();
}

}  // namespace

QString dateToText(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

std::optional<QDateTime> dateFromText(const QString& text) {
    // Internet date and time: a full date, a full time, optional fraction,
    // and a zone ("Z" or ±hh:mm). Anything looser is not a date here.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (!day.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int ms = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        ms = int(std::lround(QStringLiteral("0.%1").arg(fraction).toDouble() * 1000.0));
    int offsetSeconds = 0;
    if (const QString zone = m.captured(8); zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        const int hh = zone.mid(1, 2).toInt(), mm = zone.mid(4, 2).toInt();
        if (hh > 23 || mm > 59)
            return std::nullopt;
        offsetSeconds = sign * (hh * 3600 + mm * 60);
    }
    const QDateTime local(day, QTime(hour, minute, second), QTimeZone::utc());
    const QDateTime instant = local.addMSecs(ms).addSecs(-offsetSeconds);
    if (!hasTextForm(instant))
        return std::nullopt;
    return instant;
}

QDateTime Codec<QDateTime>::decode(const QJsonValue& v) {
    if (!v.isString())
        return decodingFailure<QDateTime>([] { return QStringLiteral("Expected a date text"); });
    const QString text = v.toString();
    if (auto date = dateFromText(text))
        return *date;
    return decodingFailure<QDateTime>([&text] { return QStringLiteral("Unrecognized date ") + text; });
}

QJsonValue Codec<QDateTime>::encode(const QDateTime& value) {
    // A date outside the four-digit years would be written as text that no
    // reader takes back; refusing it keeps the old file.
    if (!hasTextForm(value))
        throw EncodingError(QStringLiteral("Invalid date"));
    return dateToText(value);
}

QString uuidToText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QUuid Codec<QUuid>::decode(const QJsonValue& v) {
    if (!v.isString())
        return decodingFailure<QUuid>([] { return QStringLiteral("Expected a UUID text"); });
    const QString text = v.toString();
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return decodingFailure<QUuid>([] { return QStringLiteral("Attempted to decode UUID from invalid UUID string."); });
    return QUuid::fromString(text);
}

QJsonValue Codec<QUuid>::encode(const QUuid& value) { return uuidToText(value); }

std::int64_t heapBytes(const QString& text) {
    // A block holds its header (16 bytes) and the capacity's units with the
    // terminating one; a literal's static data and the empty text have no
    // block and report no capacity.
    const qsizetype capacity = text.capacity();
    return capacity > 0 ? allocationBytes(16 + 2 * (std::int64_t(capacity) + 1)) : 0;
}

std::int64_t heapBytes(const std::optional<QString>& text) { return text ? heapBytes(*text) : 0; }

QJsonObject requireObject(const QJsonValue& v, const char* what) {
    if (!v.isObject())
        return decodingFailure<QJsonObject>(
            [what] { return QStringLiteral("Expected an object for %1").arg(QLatin1String(what)); });
    return v.toObject();
}

namespace {
// A whole tree may cost this many times its text, or at least 8 times
// 16 MiB: enough for any file these readers write.
constexpr std::int64_t kTreeBytesPerTextByte = 8;
constexpr std::int64_t kMinimumTreeTextBytes = 16 << 20;

QByteArray documentBytes(const QJsonValue& value, QJsonDocument::JsonFormat format) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(format);
    throw EncodingError(QStringLiteral("Top-level value must be an object or a list"));
}
}  // namespace

QByteArray toBytes(const QJsonValue& value) { return documentBytes(value, QJsonDocument::Indented); }

QByteArray toCompactBytes(const QJsonValue& value) { return documentBytes(value, QJsonDocument::Compact); }

QJsonValue parse(const QByteArray& data) {
    // Qt's tree costs up to about 60 times the text for nested empty lists;
    // check the text and refuse a tree far beyond its size before building it.
    const StreamedDocument checked(data);
    const std::int64_t textBytes = std::max<std::int64_t>(kMinimumTreeTextBytes, data.size());
    if (estimatedTreeBytes(checked.root().text()) > kTreeBytesPerTextByte * textBytes)
        throw DecodingError(QStringLiteral("The data couldn’t be read because it is too large to read."));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QStringLiteral("The data couldn’t be read because it isn’t in the correct format. (%1 at offset %2)")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (document.isObject())
        return document.object();
    return document.array();
}

namespace {
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}
}  // namespace

double secondsSinceReferenceDate(const QDateTime& date) {
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds) {
    if (!std::isfinite(seconds))
        return referenceDate();
    // Clamped to the dates the project files can hold as text.
    const double first = double(referenceDate().msecsTo(firstTextDate())) / 1000.0;
    const double last = double(referenceDate().msecsTo(lastTextDate())) / 1000.0;
    const double clamped = std::clamp(seconds, first, last);
    return referenceDate().addMSecs(qint64(std::llround(clamped * 1000.0)));
}

}  // namespace rendivo::json
