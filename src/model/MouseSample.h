#pragma once

#include <QJsonValue>

namespace rendivo {

// The mouse position sampled during a take: `t` in seconds of recording
// time, `x` and `y` as fractions of the captured area. Every key required.
struct MouseSample {
    double t = 0;
    double x = 0;
    double y = 0;

    bool operator==(const MouseSample&) const = default;

    static MouseSample fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
