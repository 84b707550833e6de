#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace rendivo {

// A chapter marker placed during a take or in the editor; `time` is seconds
// of recording time. Every key is required when read.
struct Chapter {
    QUuid id;
    double time = 0;
    QString title;

    bool operator==(const Chapter&) const = default;

    static Chapter fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
