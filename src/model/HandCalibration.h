#pragma once

// The calibration of one camera for hand controls: where the fingertip
// appeared in the (unmirrored) camera image while the presenter pointed at
// the four screen corners. Kept in the settings, one per camera.

#include "model/Homography.h"

#include <QDateTime>
#include <QJsonValue>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

struct HandCalibration {
    QString deviceID;
    // Camera points for the top-left, top-right, bottom-right and bottom-left
    // screen corners, in that order. Not enforced here: readers check usability.
    std::vector<QPointF> cameraPoints;
    QDateTime createdAt;

    bool operator==(const HandCalibration&) const = default;

    // The screen corners in the order of `cameraPoints`, as screen fractions.
    static std::vector<QPointF> unitSquare();

    // The camera-to-screen mapping, or none when the points do not give one.
    std::optional<Homography> homography() const;

    // All keys required. A point is [x, y]; `createdAt` is a number of seconds
    // since 2001-01-01 00:00:00 UTC, the date form of the settings store.
    static HandCalibration fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
