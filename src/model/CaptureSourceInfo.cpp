/*
 * Reads and writes the recorded source description. Every key except the two identifiers must be
 * present and is read with decodeRequired; displayID and windowID are read only when present.
 * toJson writes the same seven keys the reader expects.
 */
#include "model/CaptureSourceInfo.h"

#include "model/Json.h"

namespace rendivo {

CaptureSourceInfo CaptureSourceInfo::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CaptureSourceInfo");
    CaptureSourceInfo info;
    info.kind = json::decodeRequired<CaptureSourceKind>(o, QStringLiteral("kind"));
    info.title = json::decodeRequired<QString>(o, QStringLiteral("title"));
    info.pixelWidth = json::decodeRequired<int>(o, QStringLiteral("pixelWidth"));
    info.pixelHeight = json::decodeRequired<int>(o, QStringLiteral("pixelHeight"));
    info.frameRate = json::decodeRequired<int>(o, QStringLiteral("frameRate"));
    // Unlike CaptureSourceChange, the identifiers are read straight as uint32 through the generic
    // codec, with no 64-bit range check in this file.
    info.displayID = json::decodeIfPresent<std::uint32_t>(o, QStringLiteral("displayID"));
    info.windowID = json::decodeIfPresent<std::uint32_t>(o, QStringLiteral("windowID"));
    return info;
}

QJsonValue CaptureSourceInfo::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("title"), title);
    json::put(o, QStringLiteral("pixelWidth"), pixelWidth);
    json::put(o, QStringLiteral("pixelHeight"), pixelHeight);
    json::put(o, QStringLiteral("frameRate"), frameRate);
    json::put(o, QStringLiteral("displayID"), displayID);
    json::put(o, QStringLiteral("windowID"), windowID);
    return o;
}

}  // namespace rendivo
