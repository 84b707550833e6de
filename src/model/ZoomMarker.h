#pragma once

#include "model/NormalizedPoint.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace rendivo {

// A zoom to `center` at `time` (seconds of recording time). Absent `scale`
// and `holdDuration` mean the edit's zoom settings apply. Strict when read:
// a present optional key of the wrong type drops the marker.
struct ZoomMarker {
    QUuid id;
    double time = 0;
    NormalizedPoint center;
    std::optional<double> scale;
    std::optional<double> holdDuration;

    bool operator==(const ZoomMarker&) const = default;

    static ZoomMarker fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
