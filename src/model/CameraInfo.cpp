/*
 * Reads and writes the webcam description as a JSON object with deviceName, pixelWidth and
 * pixelHeight. Unlike the audio types, every key goes through decodeRequired and none has a
 * fallback value; toJson writes the same three keys back.
 */
#include "model/CameraInfo.h"

#include "model/Json.h"

namespace rendivo {

CameraInfo CameraInfo::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CameraInfo");
    CameraInfo info;
    info.deviceName = json::decodeRequired<QString>(o, QStringLiteral("deviceName"));
    info.pixelWidth = json::decodeRequired<int>(o, QStringLiteral("pixelWidth"));
    info.pixelHeight = json::decodeRequired<int>(o, QStringLiteral("pixelHeight"));
    return info;
}

QJsonValue CameraInfo::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("deviceName"), deviceName);
    json::put(o, QStringLiteral("pixelWidth"), pixelWidth);
    json::put(o, QStringLiteral("pixelHeight"), pixelHeight);
    return o;
}

}  // namespace rendivo
