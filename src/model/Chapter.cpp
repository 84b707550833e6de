/*
 * Reads and writes a chapter marker as a JSON object with id, time and title. Each key is read
 * with decodeRequired, so the member defaults apply only to chapters built in code.
 */
#include "model/Chapter.h"

#include "model/Json.h"

namespace rendivo {

Chapter Chapter::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "Chapter");
    Chapter chapter;
    chapter.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    chapter.time = json::decodeRequired<double>(o, QStringLiteral("time"));
    chapter.title = json::decodeRequired<QString>(o, QStringLiteral("title"));
    return chapter;
}

QJsonValue Chapter::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("time"), time);
    json::put(o, QStringLiteral("title"), title);
    return o;
}

}  // namespace rendivo
