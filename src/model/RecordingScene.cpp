/*
 * Converts one scene to and from JSON, key by key with a default for each, and finds a scene by id
 * in a list.
 */
#include "model/RecordingScene.h"

#include "model/NewUuid.h"

#include <QJsonObject>

namespace rendivo {

RecordingScene RecordingScene::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::requireObject(value, "RecordingScene");
    RecordingScene scene;
    // An unreadable id gets a new random id on every read, so two reads of the same damaged scene
    // compare unequal.
    scene.id = json::decode<QUuid>(object, QStringLiteral("id"), newUuid());
    scene.name = json::decode<QString>(object, QStringLiteral("name"), QStringLiteral("Scene"));
    scene.hotkey = json::decode<std::optional<HotKey>>(object, QStringLiteral("hotkey"), std::nullopt);
    scene.source = json::decode<SceneSource>(object, QStringLiteral("source"), SceneSource::recording());
    scene.camera = json::decode<SceneCamera>(object, QStringLiteral("camera"), SceneCamera{});
    scene.whiteboardVisible = json::decode<bool>(object, QStringLiteral("whiteboardVisible"), false);
    scene.annotation = json::decode<SceneAnnotationMode>(object, QStringLiteral("annotation"), SceneAnnotationMode::interact);
    scene.transition = json::decode<SceneTransition>(object, QStringLiteral("transition"), SceneTransition::cut);
    return scene;
}

QJsonValue RecordingScene::toJson() const {
    QJsonObject object;
    json::put(object, QStringLiteral("id"), id);
    json::put(object, QStringLiteral("name"), name);
    json::put(object, QStringLiteral("hotkey"), hotkey);
    // Source and camera are written through their own toJson, while fromJson reads them back
    // through json::decode.
    object.insert(QStringLiteral("source"), source.toJson());
    object.insert(QStringLiteral("camera"), camera.toJson());
    json::put(object, QStringLiteral("whiteboardVisible"), whiteboardVisible);
    json::put(object, QStringLiteral("annotation"), annotation);
    json::put(object, QStringLiteral("transition"), transition);
    return object;
}

// Linear scan, so with duplicate ids the earlier scene wins. The result is a copy.
std::optional<RecordingScene> sceneWithID(const std::optional<QUuid>& id, const std::vector<RecordingScene>& scenes) {
    if (!id)
        return std::nullopt;
    for (const RecordingScene& scene : scenes)
        if (scene.id == *id)
            return scene;
    return std::nullopt;
}

}  // namespace rendivo
