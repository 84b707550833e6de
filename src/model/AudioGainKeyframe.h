#pragma once

#include "model/NewUuid.h"

#include <QJsonValue>
#include <QUuid>

namespace rendivo {

// One point of a track's gain automation, in recording time. The mix adds
// the track's own gain to `gainDB`.
struct AudioGainKeyframe {
    QUuid id = newUuid();
    double time = 0;    // seconds, ≥ 0
    double gainDB = 0;  // −72…+12

    bool operator==(const AudioGainKeyframe&) const = default;

    // Every key lenient (a negative time reads as 0, the gain is clamped);
    // fails only when the value is not an object.
    static AudioGainKeyframe fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
