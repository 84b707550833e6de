/*
 * Reads and writes a scene change as JSON. It also reports the heap size of its name for read
 * budgeting. Only "t" must be present; every other key falls back to its own default.
 */
#include "model/SceneChangeEvent.h"

#include "model/Json.h"
#include "model/NewUuid.h"

namespace rendivo {

// Only the name is counted, since the ids and numbers hold no heap block of their own.
std::int64_t heapBytes(const SceneChangeEvent& change) { return json::heapBytes(change.sceneName); }

SceneChangeEvent SceneChangeEvent::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "SceneChangeEvent");
    SceneChangeEvent e;
    // Unlike the other keys, a missing or unreadable "t" fails the whole event.
    e.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    // Each read of an object without ids makes new ones. Two reads of it therefore compare
    // unequal.
    e.id = json::decode<QUuid>(o, QStringLiteral("id"), newUuid());
    e.sceneID = json::decode<QUuid>(o, QStringLiteral("sceneID"), newUuid());
    e.sceneName = json::decode<QString>(o, QStringLiteral("sceneName"), QStringLiteral("Scene"));
    e.number = json::decode<int>(o, QStringLiteral("number"), 0);
    e.transitionDuration = json::decode<double>(o, QStringLiteral("transitionDuration"), 0.0);
    return e;
}

QJsonValue SceneChangeEvent::toJson() const {
    QJsonObject o;
    // Every key is written, so a round trip keeps the ids stable.
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("sceneID"), sceneID);
    json::put(o, QStringLiteral("sceneName"), sceneName);
    json::put(o, QStringLiteral("number"), number);
    json::put(o, QStringLiteral("transitionDuration"), transitionDuration);
    return o;
}

}  // namespace rendivo
