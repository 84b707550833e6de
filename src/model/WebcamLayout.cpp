/*
 * Round-trips the webcam corner and size through a JSON object. The fallbacks passed to the
 * decoder here are written separately from the member initialisers in the header, so a changed
 * default must be changed in both places.
 */
#include "model/WebcamLayout.h"

#include <QJsonObject>

namespace rendivo {

WebcamLayout WebcamLayout::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "WebcamLayout");
    WebcamLayout layout;
    layout.corner = json::decode<Corner>(object, QStringLiteral("corner"), Corner::bottomRight);
    layout.size = json::decode<double>(object, QStringLiteral("size"), 0.24);
    return layout;
}

QJsonValue WebcamLayout::toJson() const {
    QJsonObject object;
    json::put(object, QStringLiteral("corner"), corner);
    json::put(object, QStringLiteral("size"), size);
    return object;
}

}  // namespace rendivo
