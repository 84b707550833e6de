#pragma once

#include "model/HotKey.h"
#include "model/HotKeyAction.h"
#include "model/RecordingScene.h"
#include "platform/GlobalShortcuts.h"

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace rendivo {

class KeyboardLayout;

// Turns the shortcut bindings and the current take's scene shortcuts into
// system-wide shortcuts, and a press of one of them back into a call of
// `handler` (an action) or `sceneHandler` (a scene id).
//
// One manager lives as long as the process, on the GUI thread; every
// operation runs there. The owner (the application's root model) decides
// what is registered. Actions are registered under ids 1 to 10 (position in
// allHotKeyActions() plus one), scenes under 1000 plus their position in the
// list. Each pass replaces everything of its kind and never stops early;
// why a shortcut was not registered is kept in the failure maps of the last
// pass and written to the "events" log at error level, never shown in a
// window. The service's press handler only schedules `handlePress` on the
// GUI thread, which looks the id up in the tables as they are then.
class HotKeyManager : public QObject {
    Q_OBJECT
public:
    // A shortcut bound twice (actions) or in conflict (scenes).
    static constexpr std::int32_t hotKeyExistsStatus = -9878;
    // A shortcut without Ctrl, Super or Alt, or with a key code above 127.
    static constexpr std::int32_t parameterErrorStatus = -50;

    struct ActionRegistration {
        GlobalShortcuts::Reference reference;
        HotKeyAction action;
    };
    struct SceneRegistration {
        GlobalShortcuts::Reference reference;
        QUuid sceneID;
    };

    // Installs the press handler; `shortcuts` and `layout` must outlive the
    // manager. A failed installation is logged and the manager stays usable,
    // though no press reaches it.
    HotKeyManager(GlobalShortcuts& shortcuts, const KeyboardLayout& layout, QObject* parent = nullptr);
    // Removes the press handler and every registration.
    ~HotKeyManager() override;

    void setHandler(std::function<void(HotKeyAction)> handler) { m_handler = std::move(handler); }
    void setSceneHandler(std::function<void(const QUuid&)> handler) { m_sceneHandler = std::move(handler); }

    // Replaces every action registration by those of `enabled` with a
    // shortcut in `bindings`. Of two actions bound to one shortcut the later
    // one is skipped, whatever the enabled set.
    void registerActions(const HotKeyBindings& bindings, const std::set<HotKeyAction>& enabled);
    // Removes the action registrations; the failures stay.
    void unregisterActions();
    // Replaces every scene registration. A scene whose shortcut is an
    // action's binding or an earlier scene's is skipped.
    void registerScenes(const std::vector<RecordingScene>& scenes, const HotKeyBindings& bindings);
    // Removes the scene registrations and their failures.
    void unregisterScenes();

    const std::map<std::uint32_t, ActionRegistration>& registrations() const { return m_registrations; }
    const std::map<HotKeyAction, std::int32_t>& failedActions() const { return m_failedActions; }
    const std::map<std::uint32_t, SceneRegistration>& sceneRegistrations() const { return m_sceneRegistrations; }
    const std::map<QUuid, std::int32_t>& failedScenes() const { return m_failedScenes; }
    bool hasPressHandler() const { return m_pressHandlerInstalled; }

private:
    void handlePress(std::uint32_t id);
    QString shortcutText(const HotKey& hotKey) const;

    GlobalShortcuts& m_shortcuts;
    const KeyboardLayout& m_layout;
    std::function<void(HotKeyAction)> m_handler;
    std::function<void(const QUuid&)> m_sceneHandler;
    std::map<std::uint32_t, ActionRegistration> m_registrations;
    std::map<HotKeyAction, std::int32_t> m_failedActions;
    std::map<std::uint32_t, SceneRegistration> m_sceneRegistrations;
    std::map<QUuid, std::int32_t> m_failedScenes;
    bool m_pressHandlerInstalled = false;
};

}  // namespace rendivo
