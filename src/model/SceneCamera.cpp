/*
 * Maps a scene's camera size to a frame fraction, and reads and writes the camera overlay as JSON.
 * The decode defaults equal the member initialisers, so missing keys give a default-constructed
 * camera.
 */
#include "model/SceneCamera.h"

#include <QJsonObject>

namespace rendivo {

double sceneCameraSizeFraction(SceneCameraSize size) {
    switch (size) {
    case SceneCameraSize::small: return 0.18;
    case SceneCameraSize::medium: return 0.26;
    case SceneCameraSize::large: return 0.42;
    }
    // This is reached only for a value outside the three cases, which is then treated as medium.
    return 0.26;
}

SceneCamera SceneCamera::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "SceneCamera");
    SceneCamera camera;
    // A missing or unreadable "visible" shows the camera, as a new SceneCamera does.
    camera.visible = json::decode<bool>(object, QStringLiteral("visible"), true);
    camera.corner = json::decode<Corner>(object, QStringLiteral("corner"), Corner::bottomRight);
    camera.size = json::decode<SceneCameraSize>(object, QStringLiteral("size"), SceneCameraSize::medium);
    return camera;
}

QJsonValue SceneCamera::toJson() const {
    QJsonObject object;
    json::put(object, QStringLiteral("visible"), visible);
    json::put(object, QStringLiteral("corner"), corner);
    json::put(object, QStringLiteral("size"), size);
    return object;
}

}  // namespace rendivo
