/*
 * Converts a timed webcam layout change to and from JSON. Unlike the layout's own keys, a missing
 * "t" or "layout" fails decoding of the whole sample.
 */
#include "model/WebcamLayoutSample.h"

#include "model/Json.h"

namespace rendivo {

WebcamLayoutSample WebcamLayoutSample::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WebcamLayoutSample");
    WebcamLayoutSample s;
    s.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    s.layout = json::decodeRequired<WebcamLayout>(o, QStringLiteral("layout"));
    return s;
}

QJsonValue WebcamLayoutSample::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("layout"), layout);
    return o;
}

}  // namespace rendivo
