/*
 * Reads and writes a hand calibration as a JSON object: deviceID as a string, cameraPoints as a
 * list of [x, y] lists and createdAt as seconds since the reference date. homography maps
 * cameraPoints onto the corners from unitSquare index by index, so the two lists must stay in the
 * same corner order.
 */
#include "model/HandCalibration.h"

#include "model/Json.h"

#include <QJsonArray>

namespace rendivo {

namespace {

// [x, y]: the first two elements must be numbers; later ones are ignored.
QPointF decodePoint(const QJsonValue& v) {
    if (!v.isArray())
        throw DecodingError(QStringLiteral("Expected a point as a list of two numbers"));
    const QJsonArray a = v.toArray();
    if (a.size() < 2)
        throw DecodingError(QStringLiteral("A point needs two numbers"));
    return QPointF(json::decode<double>(a.at(0)), json::decode<double>(a.at(1)));
}

}  // namespace

// The points run from top-left (0,0) through top-right and bottom-right to bottom-left (0,1), so y
// grows downwards in screen fractions.
std::vector<QPointF> HandCalibration::unitSquare() {
    return {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)};
}

// The points are passed as stored; nothing here checks that there are four of them.
std::optional<Homography> HandCalibration::homography() const { return Homography::from(cameraPoints, unitSquare()); }

HandCalibration HandCalibration::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "HandCalibration");
    HandCalibration c;
    c.deviceID = json::decodeRequired<QString>(o, QStringLiteral("deviceID"));
    const QJsonValue points = o.value(QStringLiteral("cameraPoints"));
    if (!points.isArray())
        throw DecodingError(QStringLiteral("Key \"cameraPoints\": expected a list"));
    // The number of points is not checked here, so a list of any length, including an empty one,
    // is accepted.
    for (const QJsonValue& p : points.toArray())
        c.cameraPoints.push_back(decodePoint(p));
    c.createdAt = json::dateFromSecondsSinceReferenceDate(json::decodeRequired<double>(o, QStringLiteral("createdAt")));
    return c;
}

QJsonValue HandCalibration::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("deviceID"), deviceID);
    QJsonArray points;
    for (const QPointF& p : cameraPoints)
        points.append(QJsonArray{json::encode(p.x()), json::encode(p.y())});
    o.insert(QStringLiteral("cameraPoints"), points);
    // An invalid createdAt throws EncodingError before any seconds value is computed from it.
    if (!createdAt.isValid())
        throw EncodingError(QStringLiteral("Invalid calibration date"));
    json::put(o, QStringLiteral("createdAt"), json::secondsSinceReferenceDate(createdAt));
    return o;
}

}  // namespace rendivo
