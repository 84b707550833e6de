/*
 * Reads and writes a colour as an object of three required numbers. It also hashes the colour in
 * step with its defaulted equality, for use in Qt and standard hashed containers.
 */
#include "model/WhiteboardColor.h"

#include "model/Json.h"

#include <QHashFunctions>

namespace rendivo {

WhiteboardColor WhiteboardColor::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardColor");
    WhiteboardColor color;
    color.red = json::decodeRequired<double>(o, QStringLiteral("red"));
    color.green = json::decodeRequired<double>(o, QStringLiteral("green"));
    color.blue = json::decodeRequired<double>(o, QStringLiteral("blue"));
    return color;
}

QJsonValue WhiteboardColor::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("red"), red);
    json::put(o, QStringLiteral("green"), green);
    json::put(o, QStringLiteral("blue"), blue);
    return o;
}

// The seed lets Qt chain this hash into a larger one. The std::hash specialisation calls it with
// seed 0.
size_t qHash(const WhiteboardColor& color, size_t seed) noexcept {
    // Adding 0.0 turns -0 into +0, so equal colours hash alike.
    return qHashMulti(seed, color.red + 0.0, color.green + 0.0, color.blue + 0.0);
}

}  // namespace rendivo
