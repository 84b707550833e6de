/*
 * Gives a capture source change its editor label, finds the change in effect at a recording time,
 * and converts changes to and from JSON. Most keys are read with a fallback, while the two
 * identifiers go through a strict helper that rejects numbers outside the unsigned 32-bit range.
 * The writer puts those identifiers back as 64-bit integers, so the whole range is written without
 * narrowing.
 */
#include "model/CaptureSourceChange.h"

#include <limits>

namespace rendivo {

namespace {

// Optional and strict: missing or null is absent; anything but a whole
// number within 0…2^32−1 fails the record.
std::optional<std::uint32_t> decodeOptionalUInt32(const QJsonObject& o, const QString& key) {
    // Reading as 64-bit lets negative and too-large numbers be seen and reported instead of
    // wrapping; 4294967295 passes, 4294967296 fails.
    const std::optional<std::int64_t> n = json::decodeIfPresent<std::int64_t>(o, key);
    if (!n)
        return std::nullopt;
    if (*n < 0 || *n > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return json::decodingFailure<std::optional<std::uint32_t>>(
            [&] { return QStringLiteral("Key \"%1\": number %2 does not fit in UInt32").arg(key).arg(*n); });
    return std::uint32_t(*n);
}

// An absent value writes no key at all, which the reader in turn treats as absent.
void putOptionalUInt32(QJsonObject& o, const QString& key, const std::optional<std::uint32_t>& value) {
    if (value)
        json::put(o, key, std::int64_t(*value));
}

}  // namespace

// A non-empty user-given name wins and an empty one is skipped. For a window the application name
// comes before the title; for a display only the title is tried. Example: a window with
// applicationName "Editor" and windowTitle "a.txt" is labelled "Editor".
QString CaptureSourceChange::label() const {
    if (displayName && !displayName->isEmpty())
        return *displayName;
    if (kind == CaptureSourceKind::window) {
        // Unlike displayName, an empty application name or title is returned as it is.
        if (applicationName)
            return *applicationName;
        if (windowTitle)
            return *windowTitle;
        return QStringLiteral("Window");
    }
    if (windowTitle)
        return *windowTitle;
    return QStringLiteral("Display");
}

std::optional<CaptureSourceChange> CaptureSourceChange::active(const std::vector<CaptureSourceChange>& changes,
                                                               double time) {
    // Walks the list in order and stops at the first change later than `time`, so the list must
    // already be ascending in t. Example: changes at 0, 5 and 10 with time 7 give the change at 5.
    const CaptureSourceChange* candidate = nullptr;
    for (const CaptureSourceChange& change : changes) {
        // `!(t <= time)` also stops at a NaN time on either side.
        if (!(change.t <= time))
            break;
        candidate = &change;
    }
    if (candidate)
        return *candidate;
    // A time before every change, or a NaN time, falls back to the first change.
    if (!changes.empty())
        return changes.front();
    return std::nullopt;
}

CaptureSourceChange CaptureSourceChange::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CaptureSourceChange");
    CaptureSourceChange c;
    c.id = json::decode<QUuid>(o, QStringLiteral("id"), c.id);  // a fresh id when missing
    c.t = json::decode<double>(o, QStringLiteral("t"), 0.0);
    c.kind = json::decode<CaptureSourceKind>(o, QStringLiteral("kind"), CaptureSourceKind::display);
    // Unlike the keys around it, a bad value here fails the whole record.
    c.displayID = decodeOptionalUInt32(o, QStringLiteral("displayID"));
    c.windowID = decodeOptionalUInt32(o, QStringLiteral("windowID"));
    c.applicationName = json::decodeIfPresent<QString>(o, QStringLiteral("applicationName"));
    c.windowTitle = json::decodeIfPresent<QString>(o, QStringLiteral("windowTitle"));
    c.pixelWidth = json::decode<int>(o, QStringLiteral("pixelWidth"), 0);
    c.pixelHeight = json::decode<int>(o, QStringLiteral("pixelHeight"), 0);
    c.displayName = json::decodeIfPresent<QString>(o, QStringLiteral("displayName"));
    c.file = json::decodeIfPresent<QString>(o, QStringLiteral("file"));
    return c;
}

QJsonValue CaptureSourceChange::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("kind"), kind);
    // Both identifiers go through the helper so that an absent one leaves its key out.
    putOptionalUInt32(o, QStringLiteral("displayID"), displayID);
    putOptionalUInt32(o, QStringLiteral("windowID"), windowID);
    json::put(o, QStringLiteral("applicationName"), applicationName);
    json::put(o, QStringLiteral("windowTitle"), windowTitle);
    json::put(o, QStringLiteral("pixelWidth"), pixelWidth);
    json::put(o, QStringLiteral("pixelHeight"), pixelHeight);
    json::put(o, QStringLiteral("displayName"), displayName);
    json::put(o, QStringLiteral("file"), file);
    return o;
}

}  // namespace rendivo
