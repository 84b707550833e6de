#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace rendivo {

// One caption shown from `start` to `end` (seconds of recording time).
// Every key is required when read.
struct CaptionSegment {
    QUuid id;
    double start = 0;
    double end = 0;
    QString text;

    bool operator==(const CaptionSegment&) const = default;

    static CaptionSegment fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
