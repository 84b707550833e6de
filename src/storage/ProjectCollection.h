#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace rendivo {

// One folder of the library, as kept in "library.json". Projects never record
// their folder; the index is the only place that does.
struct ProjectCollection {
    QUuid id;
    QString name;
    QDateTime createdAt;
    qint64 sortOrder = 0;

    bool operator==(const ProjectCollection&) const = default;

    static ProjectCollection fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
