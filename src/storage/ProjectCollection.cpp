#include "storage/ProjectCollection.h"

#include "model/Json.h"

#include <QVariant>

namespace rendivo {

namespace {
// The shared coder reads numbers through double, which holds no 64-bit
// integer beyond 2^53 exactly and reads the largest one as out of range.
// The parser keeps integers whole, so take that value when there is one.
qint64 decodeSortOrder(const QJsonObject& o) {
    const QVariant exact = o.value("sortOrder").toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    return json::decode<std::int64_t>(o, "sortOrder", 0);
}
}  // namespace

ProjectCollection ProjectCollection::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ProjectCollection");
    ProjectCollection folder;
    folder.id = json::decodeRequired<QUuid>(o, "id");
    folder.name = json::decode<QString>(o, "name", QStringLiteral("Folder"));
    folder.createdAt = json::decode<QDateTime>(o, "createdAt", QDateTime::currentDateTimeUtc());
    folder.sortOrder = decodeSortOrder(o);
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
