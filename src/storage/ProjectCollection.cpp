#include "storage/ProjectCollection.h"

#include "model/Json.h"

namespace rendivo {

ProjectCollection ProjectCollection::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ProjectCollection");
    ProjectCollection folder;
    folder.id = json::decodeRequired<QUuid>(o, "id");
    folder.name = json::decode<QString>(o, "name", QStringLiteral("Folder"));
    folder.createdAt = json::decode<QDateTime>(o, "createdAt", QDateTime::currentDateTimeUtc());
    folder.sortOrder = json::decode<std::int64_t>(o, "sortOrder", 0);
    return folder;
}

QJsonValue ProjectCollection::toJson() const {
    QJsonObject o;
    json::put(o, "id", id);
    json::put(o, "name", name);
    json::put(o, "createdAt", createdAt);
    json::put(o, "sortOrder", std::int64_t(sortOrder));
    return o;
}

}  // namespace rendivo
