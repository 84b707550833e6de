#pragma once

// Builders the scene and shortcut tests share: scenes and saved sources with
// only the fields a case cares about, the names of a list, every shortcut
// action, and the modifier masks the cases press.

#include "model/HotKey.h"
#include "model/HotKeyAction.h"
#include "model/RecordingScene.h"
#include "scenes/SceneListRules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <set>

namespace rendivo::test {

inline constexpr std::uint32_t kOption = HotKey::optionMask;
inline constexpr std::uint32_t kShiftCommand = HotKey::shiftMask | HotKey::commandMask;

inline std::set<HotKeyAction> allActions() {
    return {allHotKeyActions().begin(), allHotKeyActions().end()};
}

inline RecordingScene scene(const char* name, std::optional<HotKey> hotkey = std::nullopt) {
    RecordingScene s;
    s.name = QString::fromUtf8(name);
    s.hotkey = hotkey;
    return s;
}

inline QStringList namesOf(const SceneList& scenes) {
    QStringList names;
    for (const RecordingScene& s : scenes)
        names << s.name;
    return names;
}

inline SceneSource savedDisplay(std::uint32_t id, const QString& name) {
    return SceneSource::display(SavedDisplaySource{id, name});
}

}  // namespace rendivo::test
