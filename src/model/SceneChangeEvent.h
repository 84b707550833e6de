#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace rendivo {

// A scene activated during a take. Only "t" is required; the other keys
// fall back on their own (new ids, "Scene", number 0, a cut).
struct SceneChangeEvent {
    QUuid id;
    double t = 0;
    QUuid sceneID;
    QString sceneName = QStringLiteral("Scene");
    int number = 0;                 // as shown to the presenter
    double transitionDuration = 0;  // seconds; 0.35 for a fade, 0 for a cut

    bool operator==(const SceneChangeEvent&) const = default;

    static SceneChangeEvent fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// The block of a scene change's name, for the charge of a read that keeps
// many of them.
std::int64_t heapBytes(const SceneChangeEvent& change);

}  // namespace rendivo
