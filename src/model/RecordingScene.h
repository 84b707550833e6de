#pragma once

// One prepared scene: a capture source, the webcam overlay, the whiteboard
// and the mouse mode, switched to with one shortcut during a take. Lists of
// scenes live in the settings, the presets and the recording configuration.

#include "model/HotKey.h"
#include "model/Json.h"
#include "model/NewUuid.h"
#include "model/SceneCamera.h"
#include "model/SceneSource.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace rendivo {

enum class SceneAnnotationMode { interact, pointer, annotate };

// A switch to a `fade` scene is recorded with a 0.35 s transition, `cut` with 0.
enum class SceneTransition { cut, fade };

struct RecordingScene {
    QUuid id = newUuid();
    QString name = QStringLiteral("Scene");
    std::optional<HotKey> hotkey;
    SceneSource source;
    SceneCamera camera;
    bool whiteboardVisible = false;
    SceneAnnotationMode annotation = SceneAnnotationMode::interact;
    SceneTransition transition = SceneTransition::cut;

    bool operator==(const RecordingScene&) const = default;

    // The value must be an object; every key is then read on its own and
    // takes its default when missing, null or unreadable (a fresh id when
    // "id" is). "hotkey" is left out when the scene has no shortcut.
    static RecordingScene fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// The first scene of `scenes` with this id; none for no id or no match.
std::optional<RecordingScene> sceneWithID(const std::optional<QUuid>& id, const std::vector<RecordingScene>& scenes);

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<SceneAnnotationMode> {
    static constexpr std::array<std::pair<SceneAnnotationMode, std::string_view>, 3> values{{
        {SceneAnnotationMode::interact, "interact"},
        {SceneAnnotationMode::pointer, "pointer"},
        {SceneAnnotationMode::annotate, "annotate"},
    }};
};

template <>
struct EnumNames<SceneTransition> {
    static constexpr std::array<std::pair<SceneTransition, std::string_view>, 2> values{{
        {SceneTransition::cut, "cut"},
        {SceneTransition::fade, "fade"},
    }};
};

}  // namespace rendivo::json
