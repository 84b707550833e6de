#pragma once

#include <QJsonValue>
#include <QString>

namespace rendivo {

// The webcam a take was recorded with. Every key strict.
struct CameraInfo {
    QString deviceName;
    int pixelWidth = 0;
    int pixelHeight = 0;

    bool operator==(const CameraInfo&) const = default;

    static CameraInfo fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
